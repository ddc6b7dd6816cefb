// The bitmap fonts that console text is drawn in on the graphics screen.
#pragma once

#include <cstdint>

namespace host {

// One font of 256 glyphs, each `height` rows of 8 pixels; in a row byte the most significant
// bit is the leftmost pixel. A glyph the source font lacks is blank.
struct Font {
  int width;
  int height;
  const std::uint8_t* rows;  // 256 * height bytes, glyph after glyph

  const std::uint8_t* glyph(unsigned char c) const { return rows + c * height; }
};

// The font for a text cell of 8 x `cell_height` pixels (8, 14 or 16).
const Font& font_for_cell_height(int cell_height);

}  // namespace host
