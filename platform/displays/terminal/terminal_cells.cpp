/*
 * Scales an indexed screen down to a grid of coloured character cells, then writes the escape
 * sequences that turn the grid a terminal shows into the new one. Laying out comes first, since it
 * sizes the buffers that rendering fills; each rendering picks a colour per cell pixel, pairs
 * those into cells and puts the text on top. The writer keeps its own copy of the cells, cursor
 * and colours it last wrote, so its output must reach the terminal whole and in order, or that
 * copy must be forgotten.
 */
#include "platform/displays/terminal/terminal_cells.h"

#include <algorithm>
#include <cassert>
#include <charconv>

namespace host::terminal {
namespace {

// Text cells are 8 pixels wide; a monitor is 4 wide for 3 high; a terminal cell is about twice
// as tall as it is wide.
constexpr int aspect_width = 4;
constexpr int aspect_height = 3;
constexpr int cell_height_in_widths = 2;

// Foreground repeats the background so that two blanks of one background compare equal and the
// writer does not send the cell again.
Cell space(std::uint32_t background) {
  return Cell{U' ', background, background};
}

// A weighted sum left undivided, as only comparisons use it: white gives 255000, pure blue 29070.
std::uint64_t brightness_of(std::uint32_t rgb) {
  const std::uint32_t red = (rgb >> 16) & 0xFF;
  const std::uint32_t green = (rgb >> 8) & 0xFF;
  const std::uint32_t blue = rgb & 0xFF;
  return 299 * red + 587 * green + 114 * blue;
}

// Twelve characters hold the ten digits of the largest 32-bit value, so the conversion's error
// result needs no check.
void append_number(std::string& out, unsigned value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void append_rgb(std::string& out, std::uint32_t rgb) {
  append_number(out, (rgb >> 16) & 0xFF);
  out += ';';
  append_number(out, (rgb >> 8) & 0xFF);
  out += ';';
  append_number(out, rgb & 0xFF);
}

}  // namespace

// Control codes become '?' too, so a stray escape or newline in the text cannot move the cursor
// away from where the writer believes it is.
char32_t text_glyph(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F ? static_cast<char32_t>(byte) : U'?';
}

// For 80 by 24 cells, a 320 by 200 mode and half blocks: the width allows 80 * 3 / 8 = 30 rows,
// the terminal 24, so the picture is 24 rows by (192 + 1) / 3 = 64 columns, starting at column 8.
// Text of 40 columns starts there as well; text of 80 columns starts at column 0.
Layout::Layout(TerminalSize terminal, const ScreenMode& mode, Symbols symbols)
    : terminal_{std::max(terminal.columns, 1), std::max(terminal.rows, 1)},
      text_columns_(mode.text_columns),
      text_rows_(mode.text_rows),
      pixels_per_cell_(symbols == Symbols::half_blocks ? 2 : 1) {
  // columns / (rows * 2) = 4 / 3, rounded, within the terminal, and no more cell pixels than
  // screen pixels either way.
  constexpr int per_row = aspect_width * cell_height_in_widths;
  // The first bound stops cell pixels outnumbering screen rows, the second does the same for
  // columns: 320 wide gives 320 * 3 / 8 = 120 rows, which are 320 columns. At least 1, so that the
  // clamp below has a valid range.
  const int most_rows =
      std::max(1, std::min(mode.height / pixels_per_cell_, mode.width * aspect_height / per_row));
  // Widened to 64 bits because a huge column count times 3 could overflow an int.
  const std::int64_t fitting_rows = std::int64_t{terminal_.columns} * aspect_height / per_row;
  picture_rows_ = static_cast<int>(
      std::clamp<std::int64_t>(fitting_rows, 1, std::min(terminal_.rows, most_rows)));
  picture_columns_ = std::clamp((picture_rows_ * per_row + aspect_height / 2) / aspect_height, 1,
                                std::min<int>(terminal_.columns, mode.width));
  picture_left_ = (terminal_.columns - picture_columns_) / 2;
  picture_top_ = (terminal_.rows - picture_rows_) / 2;
  // Text starts at the picture's left edge, or further left where that lets a whole text row in.
  text_left_ = std::min(picture_left_, std::max(0, terminal_.columns - text_columns_));

  // A terminal with more cells than the screen has pixels is drawn only where the picture and
  // the text are: drawing every cell of a huge one would cost more than the picture is worth.
  const std::int64_t cells = std::int64_t{terminal_.columns} * terminal_.rows;
  if (cells <= std::int64_t{mode.width} * mode.height) {
    drawn_ = CellArea{0, 0, terminal_.rows, terminal_.columns};
    return;
  }
  const int text_right = std::min(terminal_.columns, text_left_ + text_columns_);
  // With enough picture rows the text is spread inside the picture; with fewer it runs on below
  // it, so the area must reach down to the last text row that the terminal has.
  const int text_bottom = picture_rows_ >= text_rows_
                              ? picture_top_ + picture_rows_
                              : std::min(terminal_.rows, picture_top_ + text_rows_);
  const int left = std::min(picture_left_, text_left_);
  const int right = std::max(picture_left_ + picture_columns_, text_right);
  const int bottom = std::max(picture_top_ + picture_rows_, text_bottom);
  drawn_ = CellArea{picture_top_, left, bottom - picture_top_, right - left};
}

// With 30 picture rows and 25 text rows, row 7 lands 7 * 30 / 25 = 8 rows below the picture's top;
// no two text rows share a terminal row, as there are at least as many picture rows. With 24
// picture rows the text goes row by row, and in a terminal of 24 rows the 25th has no cell.
std::optional<CellPosition> Layout::text_cell(int row, int column) const {
  assert(row >= 0 && row < text_rows_ && column >= 0 && column < text_columns_);
  const int terminal_column = text_left_ + column;
  const int terminal_row = picture_rows_ >= text_rows_
                               ? picture_top_ + row * picture_rows_ / text_rows_
                               : picture_top_ + row;
  if (terminal_column >= terminal_.columns || terminal_row >= terminal_.rows) {
    return std::nullopt;
  }
  return CellPosition{terminal_row, terminal_column};
}

// The layout is replaced first because all the buffer sizes below come from it. The cells stay
// blank until the next rendering.
void CellPicture::lay_out(TerminalSize terminal, const ScreenMode& mode, Symbols symbols) {
  layout_ = Layout{terminal, mode, symbols};
  symbols_ = symbols;
  text_rows_ = mode.text_rows;
  text_columns_ = mode.text_columns;
  cell_height_ = mode.cell_height;

  // Each cell pixel covers its share of the screen; when cell pixels outnumber screen pixels
  // each still covers one, so that every screen pixel is behind at least one cell pixel.
  const auto spans = [](int count, int length) {
    std::vector<Span> result(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      // Each end is computed like the next span's start, so neighbours meet without gaps: 48 cell
      // pixels over 200 screen rows give 4 to 8 for the second and 20 to 25 for the sixth, ends
      // excluded.
      const int first = i * length / count;
      const int end = std::max(first + 1, (i + 1) * length / count);
      result[static_cast<std::size_t>(i)] = Span{first, end};
    }
    return result;
  };
  column_spans_ = spans(layout_.picture_columns(), mode.width);
  row_spans_ = spans(layout_.picture_rows() * layout_.pixels_per_cell(), mode.height);
  cell_pixels_.assign(column_spans_.size() * row_spans_.size(), 0);
  const CellArea& drawn = layout_.drawn();
  cells_.assign(static_cast<std::size_t>(drawn.rows) * static_cast<std::size_t>(drawn.columns),
                space(0));
  around_ = space(0);
}

// The mode must match the one laid out, with at most 16 colours, the size of the brightness and
// count tables. Brightness is worked out anew each time, so a changed palette takes effect. Text
// goes last because composing overwrites every cell.
void CellPicture::render(const Screen& screen) {
  assert(screen.mode().text_rows == text_rows_ && screen.mode().cell_height == cell_height_);
  assert(screen.mode().colours <= 16);
  for (int i = 0; i < screen.mode().colours; ++i) {
    brightness_[i] = brightness_of(screen.palette()[i]);
  }
  render_pixels(screen);
  compose_cells(screen);
  overlay_text(screen);
}

void CellPicture::render_pixels(const Screen& screen) {
  // One text character anywhere is enough to end the search; without any, the blocks are counted
  // without a text lookup for each pixel.
  has_text_ = false;
  for (int row = 0; row < text_rows_ && !has_text_; ++row) {
    for (int column = 0; column < text_columns_ && !has_text_; ++column) {
      has_text_ = screen.text_at(row, column) != 0;
    }
  }
  std::size_t i = 0;
  for (const Span ys : row_spans_) {
    for (const Span xs : column_spans_) {
      // Stored row by row in the order of the spans, which is how composing finds a line again by
      // its stride.
      cell_pixels_[i++] = most_visible(screen, xs, ys, has_text_);
    }
  }
}

// Three white pixels (3 * 255000) beat twenty of pure blue (20 * 29070 = 581400). On a tie the
// lower colour number stays, since only more light replaces the best.
std::uint8_t CellPicture::most_visible(const Screen& screen, Span xs, Span ys, bool masked) const {
  std::uint32_t counts[16] = {};
  const std::uint8_t* pixels = screen.pixels();
  const int width = screen.width();
  for (int y = ys.first; y < ys.end; ++y) {
    const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * width;
    if (!masked) {
      for (int x = xs.first; x < xs.end; ++x) {
        ++counts[line[x] & 0x0F];
      }
      continue;
    }
    const int text_row = y / cell_height_;
    for (int x = xs.first; x < xs.end; ++x) {
      const bool under_text = screen.text_at(text_row, x / Screen::cell_width) != 0;
      // Pixels under text count as colour 0, so a block wholly under text comes out as background
      // and letters drawn as pixels do not show around the characters.
      ++counts[under_text ? 0 : line[x] & 0x0F];
    }
  }
  std::uint8_t best = 0;
  std::uint64_t best_light = 0;
  // Colour 0 is left out of the contest, so 19 pixels of it lose to a single pixel of another
  // colour; it is the result only when nothing else was counted.
  for (int colour = 1; colour < screen.mode().colours; ++colour) {
    // At least 1, so that a colour whose palette entry is black still wins over colour 0.
    const std::uint64_t light = counts[colour] * std::max<std::uint64_t>(brightness_[colour], 1);
    if (light > best_light) {
      best_light = light;
      best = static_cast<std::uint8_t>(colour);
    }
  }
  return best;
}

void CellPicture::compose_cells(const Screen& screen) {
  const std::uint32_t* palette = screen.palette();
  around_ = space(palette[0]);
  // Also wipes the text that the previous rendering laid over the cells, inside and outside the
  // picture.
  std::fill(cells_.begin(), cells_.end(), around_);
  const int columns = layout_.picture_columns();
  const std::size_t stride = static_cast<std::size_t>(columns);
  const CellArea& drawn = layout_.drawn();
  for (int row = 0; row < layout_.picture_rows(); ++row) {
    // Cells are indexed from the drawn area's corner, not the terminal's, so both offsets are
    // subtracted.
    Cell* out = &cells_[static_cast<std::size_t>(layout_.picture_top() - drawn.top + row) *
                            static_cast<std::size_t>(drawn.columns) +
                        static_cast<std::size_t>(layout_.picture_left() - drawn.left)];
    if (symbols_ == Symbols::whole_cells) {
      const std::uint8_t* line = &cell_pixels_[static_cast<std::size_t>(row) * stride];
      for (int column = 0; column < columns; ++column) {
        out[column] = space(palette[line[column]]);
      }
      continue;
    }
    const std::uint8_t* upper = &cell_pixels_[static_cast<std::size_t>(2 * row) * stride];
    const std::uint8_t* lower = upper + stride;
    for (int column = 0; column < columns; ++column) {
      const std::uint8_t top = upper[column];
      const std::uint8_t bottom = lower[column];
      // A lit half on colour 0 keeps colour 0 as the background, which most cells share.
      if (top == bottom) {
        // Equal halves need no glyph, and as a blank the cell spares the writer a foreground
        // change.
        out[column] = space(palette[top]);
      } else if (bottom == 0) {
        out[column] = Cell{upper_half_block, palette[top], palette[0]};
      } else if (top == 0) {
        out[column] = Cell{lower_half_block, palette[bottom], palette[0]};
      } else {
        // The glyph paints the upper half in the foreground and leaves the lower half to the
        // background.
        out[column] = Cell{upper_half_block, palette[top], palette[bottom]};
      }
    }
  }
}

// Text takes the mode's highest colour, number 3 of four, on colour 0. It replaces whole cells, so
// both halves of the picture there are gone; a space character blanks its cell too, while 0 leaves
// the picture visible.
void CellPicture::overlay_text(const Screen& screen) {
  const std::uint32_t ink = screen.palette()[screen.mode().colours - 1];
  const std::uint32_t paper = screen.palette()[0];
  const CellArea& drawn = layout_.drawn();
  for (int row = 0; row < text_rows_; ++row) {
    for (int column = 0; column < text_columns_; ++column) {
      const char c = screen.text_at(row, column);
      if (c == 0) {
        continue;
      }
      const auto at = layout_.text_cell(row, column);
      if (!at) {
        continue;
      }
      const char32_t glyph = text_glyph(c);
      cells_[static_cast<std::size_t>(at->row - drawn.top) *
                 static_cast<std::size_t>(drawn.columns) +
             static_cast<std::size_t>(at->column - drawn.left)] =
          glyph == U' ' ? space(paper) : Cell{glyph, ink, paper};
    }
  }
}

// The stored cells stay but are not consulted until a draw has written them all. Row -1 matches no
// real row, which forces the next move to be absolute.
void CellWriter::forget() {
  cells_known_ = false;
  cursor_row_ = cursor_column_ = -1;
  foreground_known_ = background_known_ = false;
}

void CellWriter::draw(const CellPicture& picture, std::string& out) {
  const Layout& layout = picture.layout();
  const TerminalSize size = layout.terminal();
  const CellArea& drawn = layout.drawn();
  // The drawn area is compared as well as the size, because a new mode can move it within the same
  // terminal.
  if (size.columns != size_.columns || size.rows != size_.rows || drawn.top != drawn_.top ||
      drawn.left != drawn_.left || drawn.rows != drawn_.rows || drawn.columns != drawn_.columns) {
    size_ = size;
    drawn_ = drawn;
    shown_.assign(static_cast<std::size_t>(drawn.rows) * static_cast<std::size_t>(drawn.columns),
                  space(0));
    forget();
  }
  // Clearing must come before the cells, which it would otherwise erase.
  if (!cells_known_ && layout.clears_around()) {
    // Erased in the background colour that is set (as terminals do); the cursor stays.
    set_colours(picture.around(), out);
    out += "\x1b[2J";
  }
  const std::vector<Cell>& cells = picture.cells();
  std::size_t i = 0;
  for (int row = drawn.top; row < drawn.top + drawn.rows; ++row) {
    for (int column = drawn.left; column < drawn.left + drawn.columns; ++column, ++i) {
      const Cell& cell = cells[i];
      // Skipped cells leave the cursor where it is; the next changed cell makes up the distance in
      // a single move.
      if (cells_known_ && shown_[i] == cell) {
        continue;
      }
      move_to(row, column, out);
      set_colours(cell, out);
      put_glyph(cell.glyph, out);
      shown_[i] = cell;
      // Counts one column per glyph, which holds for ASCII and the half blocks; a wider glyph
      // would put every later relative move off.
      if (++cursor_column_ >= size_.columns) {
        // Terminals differ on where the cursor stands after the last column.
        cursor_row_ = cursor_column_ = -1;
      }
    }
  }
  cells_known_ = true;
}

void CellWriter::place_cursor(CellPosition at, std::uint32_t foreground, std::uint32_t background,
                              std::string& out) {
  move_to(at.row, at.column, out);
  // The 'x' is never written: any glyph but a space makes the foreground be set as well.
  set_colours(Cell{U'x', foreground, background}, out);
}

// Positions count from 0 here and from 1 in the sequence. From column 12 to 20 of one row this
// sends the short `8C`; a move left, to another row or from an unknown place sends row and column
// in full.
void CellWriter::move_to(int row, int column, std::string& out) {
  if (row == cursor_row_ && column == cursor_column_) {
    return;
  }
  out += "\x1b[";
  if (row == cursor_row_ && column > cursor_column_) {
    append_number(out, static_cast<unsigned>(column - cursor_column_));
    out += 'C';
  } else {
    append_number(out, static_cast<unsigned>(row + 1));
    out += ';';
    append_number(out, static_cast<unsigned>(column + 1));
    out += 'H';
  }
  cursor_row_ = row;
  cursor_column_ = column;
}

void CellWriter::set_colours(const Cell& cell, std::string& out) {
  // A space shows no foreground, so whatever foreground is set can stay.
  const bool foreground_needed =
      cell.glyph != U' ' && (!foreground_known_ || cell.foreground != foreground_);
  const bool background_needed = !background_known_ || cell.background != background_;
  // Leaving here matters beyond saving bytes: a sequence with no parameters would reset the
  // terminal's colours.
  if (!foreground_needed && !background_needed) {
    return;
  }
  out += "\x1b[";
  if (foreground_needed) {
    out += "38;2;";
    append_rgb(out, cell.foreground);
    foreground_ = cell.foreground;
    foreground_known_ = true;
  }
  if (background_needed) {
    // Both colours go in one sequence, so the background needs a leading semicolon only after a
    // foreground.
    out += foreground_needed ? ";48;2;" : "48;2;";
    append_rgb(out, cell.background);
    background_ = cell.background;
    background_known_ = true;
  }
  out += 'm';
}

// Encodes as UTF-8: the upper half block U+2580 becomes E2 96 80. With whole cells only blanks and
// ASCII text arrive, so the output is plain ASCII.
void CellWriter::put_glyph(char32_t glyph, std::string& out) {
  if (glyph < 0x80) {
    out += static_cast<char>(glyph);
  } else if (glyph < 0x800) {
    out += static_cast<char>(0xC0 | (glyph >> 6));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else if (glyph < 0x10000) {
    out += static_cast<char>(0xE0 | (glyph >> 12));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (glyph >> 18));
    out += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (glyph & 0x3F));
  }
}

}  // namespace host::terminal
