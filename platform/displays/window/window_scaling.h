// The screen scaled to a picture of another size, crisply and without losing a pixel: stretched,
// each picture pixel is the screen pixel under its centre; shrunk, it is the most lit of the
// screen pixels it stands for, so a one-pixel axis, dot or stroke of text never vanishes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/displays/window/window_layout.h"
#include "platform/screen/screen.h"

namespace host {

// How lit a colour looks: by its brightness, then by its value, so that no two colours tie.
// Black, the background, is the least lit of all.
std::uint64_t lit_rank(std::uint32_t rgb);

class ScreenScaler {
 public:
  // The screen is `source_width` x `source_height`; the picture `width` x `height`.
  void fit(int source_width, int source_height, int width, int height);

  int width() const { return static_cast<int>(column_sources_.size()); }
  int height() const { return static_cast<int>(row_sources_.size()); }

  // The picture's rows (or columns) that show any of the screen's rows (columns) first..last.
  window_layout::Span rows_showing(int first, int last) const {
    return window_layout::destinations_showing(first, last, source_height_, height());
  }
  window_layout::Span columns_showing(int first, int last) const {
    return window_layout::destinations_showing(first, last, source_width_, width());
  }

  // Draws the picture's `rows` and `columns` from the screen. `colours` holds the pixel value for
  // each colour index; `first_row` is where the picture's row rows.first begins (its column 0),
  // and `pitch` the bytes from one row to the next. Pixel is the picture's pixel type.
  template <typename Pixel>
  void draw(const Screen& screen, const std::array<std::uint32_t, 256>& colours,
            window_layout::Span rows, window_layout::Span columns, std::uint8_t* first_row,
            std::ptrdiff_t pitch) const;

 private:
  int source_width_ = 0;
  int source_height_ = 0;
  // The screen columns and rows that each picture column and row stands for.
  std::vector<window_layout::Span> column_sources_;
  std::vector<window_layout::Span> row_sources_;
  bool one_column_each_ = true;
};

}  // namespace host
