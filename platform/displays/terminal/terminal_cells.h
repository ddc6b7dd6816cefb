// The terminal display's drawing: the screen put into a terminal's character cells, scaled to fit
// at 4:3, and the escape sequences that bring a terminal from the cells it shows to new ones.
// Pure: no terminal is touched here, so all of it can be tested on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace host::terminal {

// Half blocks split a cell into two square pixels and need a UTF-8 terminal; without one each
// cell is a single block of colour.
enum class Symbols { half_blocks, whole_cells };

struct TerminalSize {
  int columns;
  int rows;
};

struct CellPosition {
  int row;
  int column;
};

// What one terminal cell shows. A space shows only its background.
struct Cell {
  char32_t glyph;
  std::uint32_t foreground;  // 0xRRGGBB
  std::uint32_t background;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr char32_t upper_half_block = U'\u2580';
inline constexpr char32_t lower_half_block = U'\u2584';

// A rectangle of terminal cells.
struct CellArea {
  int top;
  int left;
  int rows;
  int columns;
  bool contains(int row, int column) const {
    return row >= top && row < top + rows && column >= left && column < left + columns;
  }
};

// Where the picture and the console text stand in a terminal. The picture keeps a monitor's
// 4:3, with cells twice as tall as wide, centred, and is never larger than the screen: one cell
// pixel per screen pixel at most. Console text takes one terminal cell per text cell so that it
// reads as text and the terminal's own echo of a typed line lands where the screen puts it; its
// rows spread over the picture's when there are as many, else follow one another from the
// picture's top.
class Layout {
 public:
  Layout() = default;
  Layout(TerminalSize terminal, const ScreenMode& mode, Symbols symbols);

  TerminalSize terminal() const { return terminal_; }
  // The cells that are drawn one by one: the whole terminal, unless it has more cells than the
  // screen has pixels; then only those that the picture and the text take, the rest cleared.
  const CellArea& drawn() const { return drawn_; }
  bool clears_around() const {
    return drawn_.rows != terminal_.rows || drawn_.columns != terminal_.columns;
  }
  int picture_left() const { return picture_left_; }
  int picture_top() const { return picture_top_; }
  int picture_columns() const { return picture_columns_; }
  int picture_rows() const { return picture_rows_; }
  // Picture pixels per cell, down a column: 2 with half blocks.
  int pixels_per_cell() const { return pixels_per_cell_; }

  // The terminal cell that shows a text cell, if the terminal has it.
  std::optional<CellPosition> text_cell(int row, int column) const;

 private:
  TerminalSize terminal_{0, 0};
  int text_columns_ = 0;
  int text_rows_ = 0;
  int picture_left_ = 0;
  int picture_top_ = 0;
  int picture_columns_ = 0;
  int picture_rows_ = 0;
  int pixels_per_cell_ = 1;
  int text_left_ = 0;
  CellArea drawn_{0, 0, 0, 0};
};

// The screen drawn into a terminal's cells. Each cell pixel stands for a block of screen pixels
// and takes the most visible colour among them: colour 0 only where the whole block is colour 0,
// otherwise the colour with the most light (pixels times brightness), so that a lone dot on black
// is never lost. Screen pixels under console text are left to the text, drawn as characters.
class CellPicture {
 public:
  // Fits the picture to a terminal; allocates, so is done only on a new size or mode.
  void lay_out(TerminalSize terminal, const ScreenMode& mode, Symbols symbols);
  // Draws the screen, whose mode is the one laid out for, into the cells.
  void render(const Screen& screen);

  const Layout& layout() const { return layout_; }
  // Any cell of the terminal; those around the drawn area are blank in colour 0.
  const Cell& at(int row, int column) const {
    const CellArea& drawn = layout_.drawn();
    if (!drawn.contains(row, column)) {
      return around_;
    }
    return cells_[static_cast<std::size_t>(row - drawn.top) *
                      static_cast<std::size_t>(drawn.columns) +
                  static_cast<std::size_t>(column - drawn.left)];
  }
  // The drawn area's cells, row by row.
  const std::vector<Cell>& cells() const { return cells_; }
  // What the cells around the drawn area show.
  const Cell& around() const { return around_; }
  // Whether the screen rendered last holds any console text.
  bool has_text() const { return has_text_; }

 private:
  struct Span {
    int first;
    int end;
  };

  void render_pixels(const Screen& screen);
  std::uint8_t most_visible(const Screen& screen, Span xs, Span ys, bool masked) const;
  void compose_cells(const Screen& screen);
  void overlay_text(const Screen& screen);

  Layout layout_;
  Symbols symbols_ = Symbols::half_blocks;
  int text_rows_ = 0;
  int text_columns_ = 0;
  int cell_height_ = 8;
  std::vector<Span> column_spans_;  // the screen pixels behind each cell pixel, across
  std::vector<Span> row_spans_;     // and down
  std::vector<std::uint8_t> cell_pixels_;
  std::vector<Cell> cells_;
  Cell around_{U' ', 0, 0};
  std::uint64_t brightness_[16] = {};
  bool has_text_ = false;
};

// The escape sequences that change what a terminal shows, cell by cell: only cells that differ
// from what the terminal is known to show are written, with the fewest cursor moves and colour
// changes that a left-to-right pass needs.
class CellWriter {
 public:
  // The terminal's cells, cursor position and colours are no longer known (a new screen, a new
  // size, text the terminal echoed itself): the next draw writes every cell.
  void forget();
  // Appends to `out` what turns the terminal's cells into the picture's: the drawn area cell by
  // cell, and, when they are not known, the cells around it cleared.
  void draw(const CellPicture& picture, std::string& out);
  // Appends a move of the cursor to `at` and sets the colours that text written there will take.
  void place_cursor(CellPosition at, std::uint32_t foreground, std::uint32_t background,
                    std::string& out);

 private:
  void move_to(int row, int column, std::string& out);
  void set_colours(const Cell& cell, std::string& out);
  void put_glyph(char32_t glyph, std::string& out);

  std::vector<Cell> shown_;
  TerminalSize size_{0, 0};
  CellArea drawn_{0, 0, 0, 0};
  bool cells_known_ = false;
  // -1: unknown, as after a write into the last column.
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  bool foreground_known_ = false;
  bool background_known_ = false;
  std::uint32_t foreground_ = 0;
  std::uint32_t background_ = 0;
};

// The character a text cell shows: printable ASCII as it is, anything else as '?'.
char32_t text_glyph(char c);

}  // namespace host::terminal
