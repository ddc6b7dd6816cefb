// The console fonts are checked for the shapes text relies on rather than against stored
// bitmaps: glyphs that exist and differ, a common baseline, and marks in the right part of the
// cell. Those would break if a font were misparsed, misplaced in its cell or wrongly encoded.

#include "platform/screen/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>

namespace {

constexpr int kCellHeights[] = {8, 14, 16};

bool lit(const host::Font& font, unsigned char c, int row, int column) {
  return (font.glyph(c)[row] >> (7 - column)) & 1;
}

bool blank(const host::Font& font, unsigned char c) {
  for (int row = 0; row < font.height; ++row) {
    if (font.glyph(c)[row] != 0) {
      return false;
    }
  }
  return true;
}

// Lowest and highest lit rows; -1 for a blank glyph.
int bottom_row(const host::Font& font, unsigned char c) {
  for (int row = font.height - 1; row >= 0; --row) {
    if (font.glyph(c)[row] != 0) {
      return row;
    }
  }
  return -1;
}

int top_row(const host::Font& font, unsigned char c) {
  for (int row = 0; row < font.height; ++row) {
    if (font.glyph(c)[row] != 0) {
      return row;
    }
  }
  return -1;
}

int lit_columns(const host::Font& font, unsigned char c) {
  unsigned all = 0;
  for (int row = 0; row < font.height; ++row) {
    all |= font.glyph(c)[row];
  }
  return std::popcount(all);
}

TEST(Font, EachCellHeightHasItsOwnFontOfThatSize) {
  std::set<const std::uint8_t*> rows;
  for (int height : kCellHeights) {
    const host::Font& font = host::font_for_cell_height(height);
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, height);
    ASSERT_NE(font.rows, nullptr);
    rows.insert(font.rows);
  }
  EXPECT_EQ(rows.size(), 3u);
}

TEST(Font, PrintableAsciiGlyphsAreInkedAndDistinct) {
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    EXPECT_TRUE(blank(font, ' '));
    for (int c = 33; c <= 126; ++c) {
      EXPECT_FALSE(blank(font, static_cast<unsigned char>(c))) << "'" << char(c) << "'";
    }
    // A misread encoding or bitmap table tends to repeat one glyph or lose distinctions.
    for (int c = 33; c <= 126; ++c) {
      const std::uint8_t* glyph = font.glyph(static_cast<unsigned char>(c));
      for (int d = c + 1; d <= 126; ++d) {
        EXPECT_FALSE(std::equal(glyph, glyph + height, font.glyph(static_cast<unsigned char>(d))))
            << "'" << char(c) << "' and '" << char(d) << "' look alike";
      }
    }
  }
}

TEST(Font, CodesBeyondAsciiAreBlank) {
  // The Clean fonts cover ASCII only, so nothing above 127 has a glyph.
  for (int height : kCellHeights) {
    const host::Font& font = host::font_for_cell_height(height);
    for (int c = 128; c <= 255; ++c) {
      EXPECT_TRUE(blank(font, static_cast<unsigned char>(c)))
          << "code " << c << ", cell height " << height;
    }
  }
}

TEST(Font, LettersShareABaselineWithDescendersBelowAndAscendersAbove) {
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    const int baseline = bottom_row(font, 'x');
    for (unsigned char c : std::string("abcdehkmnowxzABHMXZ")) {
      EXPECT_EQ(bottom_row(font, c), baseline) << "'" << c << "'";
    }
    for (unsigned char c : std::string("gpqy")) {
      EXPECT_GT(bottom_row(font, c), baseline) << "'" << c << "'";
    }
    const int x_height_top = top_row(font, 'x');
    for (unsigned char c : std::string("bdhklH")) {
      EXPECT_LT(top_row(font, c), x_height_top) << "'" << c << "'";
    }
  }
}

TEST(Font, UnderscoreSitsLowAndCaretHigh) {
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    EXPECT_GE(top_row(font, '_'), height / 2);
    EXPECT_GT(bottom_row(font, '_'), bottom_row(font, 'x'));  // below the baseline
    EXPECT_LT(bottom_row(font, '^'), height / 2);
    EXPECT_LE(top_row(font, '^'), top_row(font, 'x'));
  }
}

TEST(Font, NarrowLettersUseFewerColumnsThanWideOnes) {
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    EXPECT_LT(lit_columns(font, 'I'), lit_columns(font, 'M'));
    EXPECT_LT(lit_columns(font, 'l'), lit_columns(font, 'M'));
    EXPECT_LT(lit_columns(font, 'i'), lit_columns(font, 'W'));
  }
}

// Mean column of the lit pixels in one row.
double mean_column(const host::Font& font, unsigned char c, int row) {
  int sum = 0;
  int count = 0;
  for (int column = 0; column < 8; ++column) {
    if (lit(font, c, row, column)) {
      sum += column;
      ++count;
    }
  }
  return count == 0 ? -1.0 : static_cast<double>(sum) / count;
}

TEST(Font, GlyphsFaceTheRightWay) {
  // Mirror images of each other, so a font read with its bit order reversed swaps them.
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    EXPECT_LT(mean_column(font, 'b', top_row(font, 'b')),
              mean_column(font, 'd', top_row(font, 'd')));
    EXPECT_LT(mean_column(font, 'p', bottom_row(font, 'p')),
              mean_column(font, 'q', bottom_row(font, 'q')));
    // '/' rises to the right; turned upside down it would fall.
    EXPECT_GT(mean_column(font, '/', top_row(font, '/')),
              mean_column(font, '/', bottom_row(font, '/')));
  }
}

TEST(Font, CapitalAIsLeftRightSymmetric) {
  // A glyph drawn mirrored, shifted or with its bytes swapped would lose the symmetry; a
  // one-column slack allows for an even-width letter in an odd number of columns.
  for (int height : kCellHeights) {
    SCOPED_TRACE("cell height " + std::to_string(height));
    const host::Font& font = host::font_for_cell_height(height);
    int left = 8;
    int right = -1;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < 8; ++column) {
        if (lit(font, 'A', row, column)) {
          left = std::min(left, column);
          right = std::max(right, column);
        }
      }
    }
    ASSERT_LT(left, right);
    for (int row = 0; row < height; ++row) {
      for (int column = left; column <= right; ++column) {
        if (!lit(font, 'A', row, column)) {
          continue;
        }
        const int mirror = left + right - column;
        const bool mirrored = lit(font, 'A', row, mirror) ||
                              (mirror > 0 && lit(font, 'A', row, mirror - 1)) ||
                              (mirror < 7 && lit(font, 'A', row, mirror + 1));
        EXPECT_TRUE(mirrored) << "row " << row << ", column " << column;
      }
    }
    // The apex is at the top, the legs spread to the full width lower down.
    EXPECT_LT(lit_columns(font, 'A'), 8);
    EXPECT_FALSE(lit(font, 'A', top_row(font, 'A'), left));
    EXPECT_TRUE(lit(font, 'A', bottom_row(font, 'A'), left));
  }
}

}  // namespace
