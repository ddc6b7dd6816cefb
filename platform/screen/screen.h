// The screen: the in-memory picture that stands in for the graphics adapter's video memory. One
// colour index per pixel, the mode's palette, and the text cursor that console text is drawn at.
// Displays only read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

// The shape of a graphics mode as the screen keeps it.
struct ScreenMode {
  std::int16_t number;
  std::int16_t width;
  std::int16_t height;
  std::int16_t colours;
  std::int16_t text_columns;
  std::int16_t text_rows;
  std::int16_t cell_height;  // cells are 8 pixels wide
};

class Screen {
 public:
  static constexpr int max_width = 640;
  static constexpr int max_height = 480;
  static constexpr int max_text_columns = 80;
  static constexpr int max_text_rows = 30;
  static constexpr int cell_width = 8;

  // The start-up text mode: no picture.
  void set_text_mode();
  // A graphics mode, as setting it leaves the adapter: all colour 0, cursor at the top-left.
  void set_graphics_mode(const ScreenMode& mode);

  bool graphics() const { return graphics_; }
  const ScreenMode& mode() const { return mode_; }
  int width() const { return mode_.width; }
  int height() const { return mode_.height; }

  // Fills the picture with colour 0 and puts the text cursor at row 0, column 0.
  void clear();

  // Row-major colour indices, width() per row.
  const std::uint8_t* pixels() const {
    land_pending_pixel();
    return pixels_.data();
  }
  std::uint8_t pixel(int x, int y) const {
    land_pending_pixel();
    return pixels_[y * mode_.width + x];
  }
  // Sets a pixel and returns its previous colour; the caller has clipped (x, y) to the
  // picture. The write itself lands at the next call, or when anything reads or changes the
  // picture: a store to an address known this late would hold up the plot's next dot, whose
  // arithmetic reloads its working values from memory.
  std::uint8_t set_pixel(int x, int y, std::uint8_t colour) {
    land_pending_pixel();
    const std::size_t index = static_cast<std::size_t>(y) * mode_.width + x;
    const std::uint8_t previous = pixels_[index];
    pending_index_ = index;
    pending_colour_ = colour;
    ++changes_;
    return previous;
  }

  // The palette as 0xRRGGBB, one entry per colour index.
  const std::uint32_t* palette() const { return palette_; }

  // Draws console text at the text cursor: each character paints its cell; CR, LF, BS and TAB
  // move the cursor, BEL draws nothing, the last column wraps and LF on the last row scrolls.
  void put_text(std::string_view text);

  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // The character console text left in a cell, or 0 where the cell holds only picture.
  char text_at(int row, int column) const { return text_[row * max_text_columns + column]; }

  // Grows whenever anything on the screen changes, so a display can skip an unchanged frame.
  std::uint64_t changes() const { return changes_; }

 private:
  void put_character(unsigned char c);
  void line_feed();
  void scroll_up();
  void paint_cell(int row, int column, unsigned char c);

  bool graphics_ = false;
  ScreenMode mode_{3, 0, 0, 16, 80, 25, 16};
  const std::uint32_t* palette_ = nullptr;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  std::uint64_t changes_ = 0;
  void land_pending_pixel() const {
    pixels_[pending_index_] = pending_colour_;
    pending_index_ = no_pixel;
  }

  // One spare entry past the picture takes the pending write when there is none.
  static constexpr std::size_t no_pixel = max_width * max_height;
  // Left to static storage's zeros: every graphics mode clears it, and zeroing 300 KB at
  // start-up would cost the program a fifth of its start.
  mutable std::array<std::uint8_t, max_width * max_height + 1> pixels_;
  mutable std::size_t pending_index_ = no_pixel;
  std::uint8_t pending_colour_ = 0;
  std::array<char, max_text_columns * max_text_rows> text_{};
};

}  // namespace host
