/*
 * Keeps the picture as colour indices and, beside it, a grid of the characters drawn on it. Text
 * goes character by character either to a cursor move or to a painted cell, and running off the
 * last row scrolls both stores. A plotted pixel may still be pending, so painting and scrolling
 * land it first, while clearing drops it.
 */
#include "platform/screen/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/screen/font.h"

namespace host {
namespace {

// Bits 0, 1 and 2 of the index add blue, green and red at AA, and bit 3 adds 55 to each; entry 6
// departs from this with half the green, which makes brown.
constexpr std::uint32_t palette_16[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::uint32_t palette_4[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

constexpr int tab_width = 8;

}  // namespace

void Screen::set_text_mode() {
  graphics_ = false;
  mode_ = ScreenMode{3, 0, 0, 16, 80, 25, 16};
  palette_ = palette_16;
  cursor_row_ = 0;
  cursor_column_ = 0;
  ++changes_;
}

void Screen::set_graphics_mode(const ScreenMode& mode) {
  assert(mode.width <= max_width && mode.height <= max_height);
  assert(mode.text_columns <= max_text_columns && mode.text_rows <= max_text_rows);
  assert(mode.colours == 16 || mode.colours == 4);
  graphics_ = true;
  mode_ = mode;
  palette_ = mode.colours == 16 ? palette_16 : palette_4;
  clear();
}

void Screen::clear() {
  // Dropped, not landed: left pending, the old pixel would reappear on the cleared picture.
  pending_index_ = no_pixel;
  std::fill(pixels_.begin(), pixels_.end(), 0);
  text_.fill(0);
  cursor_row_ = 0;
  cursor_column_ = 0;
  ++changes_;
}

void Screen::put_text(std::string_view text) {
  if (!graphics_) {
    return;
  }
  for (const char c : text) {
    put_character(static_cast<unsigned char>(c));
  }
  ++changes_;
}

void Screen::put_character(unsigned char c) {
  switch (c) {
    case '\r':
      cursor_column_ = 0;
      return;
    case '\n':
      // The column stays, so only CR LF reaches the start of the next row.
      line_feed();
      return;
    case '\b':
      if (cursor_column_ > 0) {
        --cursor_column_;
      }
      return;
    case '\t':
      // A stop beyond the last column is the start of the next row, as spaces would wrap.
      cursor_column_ = (cursor_column_ / tab_width + 1) * tab_width;
      // From column 75 of 80 the next stop is (9 + 1) * 8 = 80, which wraps to column 0.
      if (cursor_column_ >= mode_.text_columns) {
        cursor_column_ = 0;
        line_feed();
      }
      return;
    case '\a':
      return;
    default:
      break;
  }
  paint_cell(cursor_row_, cursor_column_, c);
  // Wrapping at once keeps the column in range; a full row followed by LF therefore moves down two
  // rows.
  if (++cursor_column_ == mode_.text_columns) {
    cursor_column_ = 0;
    line_feed();
  }
}

void Screen::line_feed() {
  if (cursor_row_ + 1 < mode_.text_rows) {
    ++cursor_row_;
  } else {
    scroll_up();
  }
}

void Screen::scroll_up() {
  // The pending pixel must move up with the picture; landing later, it would keep its old place.
  land_pending_pixel();
  const std::size_t row_bytes = static_cast<std::size_t>(mode_.width) * mode_.cell_height;
  const std::size_t picture_bytes = static_cast<std::size_t>(mode_.width) * mode_.height;
  std::memmove(pixels_.data(), pixels_.data() + row_bytes, picture_bytes - row_bytes);
  std::fill(pixels_.data() + picture_bytes - row_bytes, pixels_.data() + picture_bytes, 0);
  // Text rows are max_text_columns apart in every mode, unlike pixel rows, which follow the mode's
  // width.
  const std::size_t columns = max_text_columns;
  std::memmove(text_.data(), text_.data() + columns, (mode_.text_rows - 1) * columns);
  std::fill(text_.data() + (mode_.text_rows - 1) * columns,
            text_.data() + mode_.text_rows * columns, 0);
}

void Screen::paint_cell(int row, int column, unsigned char c) {
  land_pending_pixel();
  const Font& font = font_for_cell_height(mode_.cell_height);
  const std::uint8_t* glyph = font.glyph(c);
  // The highest colour index: 15 or 3, white in both palettes.
  const auto ink = static_cast<std::uint8_t>(mode_.colours - 1);
  const int top = row * mode_.cell_height;
  const int left = column * cell_width;
  for (int r = 0; r < mode_.cell_height && top + r < mode_.height; ++r) {
    std::uint8_t* line = pixels_.data() + (top + r) * mode_.width + left;
    for (int b = 0; b < cell_width; ++b) {
      line[b] = (glyph[r] & (0x80 >> b)) ? ink : 0;
    }
  }
  // NUL is kept as a space because 0 marks a cell without text.
  text_[row * max_text_columns + column] = static_cast<char>(c == 0 ? ' ' : c);
}

}  // namespace host
