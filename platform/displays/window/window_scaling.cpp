/*
 * Scales a screen of palette indices to a picture of another size and writes it as 16- or 32-bit
 * pixels. fit works out in advance which run of screen pixels each picture column and row stands
 * for; draw only reads those maps, so fit has to run first and again whenever either size changes.
 * Where several screen pixels share one picture pixel, draw compares their palette indices through
 * a table of ranks and turns only the winner into a pixel value.
 */
#include "platform/displays/window/window_scaling.h"

#include <algorithm>
#include <cstring>

namespace host {

using window_layout::Span;

std::uint64_t lit_rank(std::uint32_t rgb) {
  const std::uint64_t red = (rgb >> 16) & 0xFF;
  const std::uint64_t green = (rgb >> 8) & 0xFF;
  const std::uint64_t blue = rgb & 0xFF;
  // Brightness as the eye weighs the three (ITU-R BT.601).
  const std::uint64_t brightness = 299 * red + 587 * green + 114 * blue;
  // Brightness is at most 1000 * 255 = 255000, which fits in 18 bits, so the shift loses nothing.
  // It leaves the low 24 bits for the colour itself, which decides only between equal
  // brightnesses.
  return brightness << 24 | (rgb & 0xFFFFFF);
}

void ScreenScaler::fit(int source_width, int source_height, int width, int height) {
  source_width_ = source_width;
  source_height_ = source_height;
  column_sources_.resize(static_cast<std::size_t>(std::max(width, 0)));
  one_column_each_ = true;
  for (int x = 0; x < width; ++x) {
    const Span sources = window_layout::sources_shown(x, source_width, width);
    column_sources_[static_cast<std::size_t>(x)] = sources;
    // Stays true only while each column has exactly one source, which lets draw skip the search
    // across columns. Shrinking 640 columns to 320 gives column 0 the span [0, 2) and clears it.
    one_column_each_ = one_column_each_ && sources.end - sources.first == 1;
  }
  row_sources_.resize(static_cast<std::size_t>(std::max(height, 0)));
  for (int y = 0; y < height; ++y) {
    row_sources_[static_cast<std::size_t>(y)] =
        window_layout::sources_shown(y, source_height, height);
  }
}

template <typename Pixel>
void ScreenScaler::draw(const Screen& screen, const std::array<std::uint32_t, 256>& colours,
                        Span rows, Span columns, std::uint8_t* first_row,
                        std::ptrdiff_t pitch) const {
  if (rows.first >= rows.end || columns.first >= columns.end) {
    return;
  }
  std::array<std::uint64_t, 256> ranks{};
  for (int i = 0; i < screen.mode().colours; ++i) {
    ranks[static_cast<std::size_t>(i)] = lit_rank(screen.palette()[i]);
  }
  // A tie keeps the first index. Ranked colours tie only when their 24 bits are equal, so the
  // choice does not show.
  const auto most_lit = [&ranks](std::uint8_t a, std::uint8_t b) {
    return ranks[b] > ranks[a] ? b : a;
  };
  const std::uint8_t* pixels = screen.pixels();
  const Span* column_sources = column_sources_.data() + columns.first;
  const int width = columns.end - columns.first;
  // The screen columns this run of picture columns stands for.
  const int first_source_column = column_sources[0].first;
  // Column spans run in ascending order, so the first and last ones bound every screen column
  // needed, and the merge below can leave the rest of the row alone.
  const int end_source_column = column_sources[width - 1].end;
  const auto row_bytes = static_cast<std::size_t>(width) * sizeof(Pixel);
  std::array<std::uint8_t, Screen::max_width> merged{};
  const auto row_at = [&](int y) {
    return reinterpret_cast<Pixel*>(first_row +
                                    static_cast<std::ptrdiff_t>(y - rows.first) * pitch) +
           columns.first;
  };
  for (int y = rows.first; y < rows.end; ++y) {
    Pixel* out = row_at(y);
    const Span sources = row_sources_[static_cast<std::size_t>(y)];
    // The row above may be copied only if this call drew it, hence the test against rows.first.
    // With 200 screen rows on 480, picture rows 0 and 1 both show row 0, so row 1 is a copy; row 2
    // shows row 1 and is drawn.
    if (y > rows.first && sources == row_sources_[static_cast<std::size_t>(y - 1)]) {
      std::memcpy(out, row_at(y - 1), row_bytes);  // a screen row stretched over several
    } else {
      const std::uint8_t* line =
          pixels + static_cast<std::ptrdiff_t>(sources.first) * source_width_;
      if (sources.end - sources.first > 1) {
        // Several screen rows in one picture row: each column keeps its most lit pixel.
        std::copy(line + first_source_column, line + end_source_column,
                  merged.data() + first_source_column);
        for (int r = sources.first + 1; r < sources.end; ++r) {
          const std::uint8_t* other = pixels + static_cast<std::ptrdiff_t>(r) * source_width_;
          for (int x = first_source_column; x < end_source_column; ++x) {
            merged[static_cast<std::size_t>(x)] =
                most_lit(merged[static_cast<std::size_t>(x)], other[x]);
          }
        }
        // merged is indexed by screen column just as a screen row is, so the code below reads
        // either one.
        line = merged.data();
      }
      if (one_column_each_) {
        for (int x = 0; x < width; ++x) {
          out[x] = static_cast<Pixel>(colours[line[column_sources[x].first]]);
        }
      } else {
        for (int x = 0; x < width; ++x) {
          std::uint8_t best = line[column_sources[x].first];
          for (int c = column_sources[x].first + 1; c < column_sources[x].end; ++c) {
            best = most_lit(best, line[c]);
          }
          out[x] = static_cast<Pixel>(colours[best]);
        }
      }
    }
  }
}

// The template's body is visible only here, so each pixel type that callers use has to be
// instantiated here.
template void ScreenScaler::draw<std::uint16_t>(const Screen&,
                                                const std::array<std::uint32_t, 256>&, Span, Span,
                                                std::uint8_t*, std::ptrdiff_t) const;
template void ScreenScaler::draw<std::uint32_t>(const Screen&,
                                                const std::array<std::uint32_t, 256>&, Span, Span,
                                                std::uint8_t*, std::ptrdiff_t) const;

}  // namespace host
