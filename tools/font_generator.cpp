// Build-time tool: turns three gzipped X11 PCF bitmap fonts into a C++ source that defines the
// console fonts of platform/screen/font.h, one for each text cell height (8, 14 and 16 rows).
//
//   font_generator OUTPUT.cpp FONT8.pcf.gz FONT14.pcf.gz FONT16.pcf.gz
//
// FreeType reads the fonts, gzip and all. Each glyph is set in an 8-pixel wide cell with the
// baseline at the font's ascent, so every glyph of a font shares one baseline; a code the font
// has no glyph for stays blank.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCodes = 256;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// FreeType is usually built without its own error strings, so take them from its error list.
std::string describe(FT_Error error) {
  switch (error) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST
#define FT_ERRORDEF(e, v, s) \
  case v:                    \
    return s;
#define FT_ERROR_END_LIST
#include FT_ERRORS_H
  }
  return "FreeType error " + std::to_string(error);
}

void check(FT_Error error, const std::string& what) {
  if (error != 0) {
    throw FontError(what + ": " + describe(error));
  }
}

using Library = std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)>;
using Face = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;

Face open_bitmap_face(FT_Library library, const std::string& path) {
  FT_Face raw = nullptr;
  check(FT_New_Face(library, path.c_str(), 0, &raw), "cannot read the font");
  Face face(raw, FT_Done_Face);
  if (FT_IS_SCALABLE(face) || face->num_fixed_sizes != 1) {
    throw FontError("not a bitmap font of one size");
  }
  check(FT_Select_Size(face.get(), 0), "cannot select the font's size");
  // The one character map of a PCF font holds the font's own encodings; FreeType selects it by
  // itself only when it takes the encoding for Unicode.
  if (face->charmap == nullptr) {
    if (face->num_charmaps < 1) {
      throw FontError("the font has no character map");
    }
    check(FT_Set_Charmap(face.get(), face->charmaps[0]), "cannot select the character map");
  }
  return face;
}

struct CellFont {
  int ascent = 0;
  int descent = 0;
  std::vector<std::uint8_t> rows;  // byte `code * height + row`, MSB leftmost
};

CellFont render_cells(FT_Face face, int height) {
  CellFont font;
  // A bitmap strike's ascender and descender are whole pixels.
  font.ascent = static_cast<int>(face->size->metrics.ascender / 64);
  font.descent = static_cast<int>(-face->size->metrics.descender / 64);
  if (font.ascent + font.descent <= 0) {
    throw FontError("the font has no height");
  }
  font.rows.assign(static_cast<std::size_t>(kCodes) * height, 0);
  // A font box that does not match the cell is centred in it; the odd row goes below.
  const int top = (height - (font.ascent + font.descent)) / 2;
  const int baseline = top + font.ascent;
  for (int code = 0; code < kCodes; ++code) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0) {
      continue;
    }
    check(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO),
          "cannot load the glyph for code " + std::to_string(code));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.pitch < 0) {
      throw FontError("the glyph for code " + std::to_string(code) +
                      " is not a top-down bitmap of one bit per pixel");
    }
    for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
      const int y = baseline - slot->bitmap_top + r;
      if (y < 0 || y >= height) {
        continue;
      }
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(r) * bitmap.pitch;
      for (int c = 0; c < static_cast<int>(bitmap.width); ++c) {
        const int x = slot->bitmap_left + c;
        if (x < 0 || x >= kCellWidth || ((line[c / 8] >> (7 - c % 8)) & 1) == 0) {
          continue;
        }
        font.rows[static_cast<std::size_t>(code * height + y)] |=
            static_cast<std::uint8_t>(0x80u >> x);
      }
    }
  }
  return font;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void write_array(std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& rows,
                 int height) {
  out << "constexpr std::uint8_t " << name << "[256 * " << height << "] = {\n";
  char hex[8];
  for (int code = 0; code < kCodes; ++code) {
    out << "    ";
    for (int r = 0; r < height; ++r) {
      std::snprintf(hex, sizeof hex, "0x%02x,", rows[static_cast<std::size_t>(code * height + r)]);
      out << hex;
    }
    out << "  // " << code;
    if (code > 32 && code < 127 && code != '\\') {
      out << " '" << static_cast<char>(code) << "'";
    }
    out << "\n";
  }
  out << "};\n\n";
}

constexpr const char* kNotice =
    R"(// The glyphs come from the Schumacher "Clean" fonts of X11 (font-schumacher-misc):
//
//   Copyright 1989 Dale Schumacher, dal@syntel.mn.org
//                  399 Beacon Ave.
//                  St. Paul, MN  55104-3527
//
//   Permission to use, copy, modify, and distribute this software and its
//   documentation for any purpose and without fee is hereby granted, provided
//   that the above copyright notice appear in all copies and that both that
//   copyright notice and this permission notice appear in supporting
//   documentation, and that the name of Dale Schumacher not be used in
//   advertising or publicity pertaining to distribution of the software without
//   specific, written prior permission.  Dale Schumacher makes no
//   representations about the suitability of this software for any purpose.  It
//   is provided "as is" without express or implied warranty.
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: font_generator OUTPUT.cpp FONT8.pcf.gz FONT14.pcf.gz FONT16.pcf.gz\n";
    return 2;
  }
  const std::string output_path = argv[1];
  constexpr std::array<int, 3> kHeights = {8, 14, 16};

  std::ostringstream out;
  out << "// Generated by font_generator from";
  for (int i = 0; i < 3; ++i) {
    out << (i == 0 ? " " : ", ") << base_name(argv[2 + i]);
  }
  out << ". Do not edit.\n//\n" << kNotice << "\n";
  out << "#include \"platform/screen/font.h\"\n\n#include <cassert>\n#include <cstdint>\n\n";
  out << "namespace host {\nnamespace {\n\n";

  FT_Library raw_library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&raw_library); error != 0) {
    std::cerr << "font_generator: cannot start FreeType: " << describe(error) << "\n";
    return 1;
  }
  const Library library(raw_library, FT_Done_FreeType);
  for (int i = 0; i < 3; ++i) {
    const std::string path = argv[2 + i];
    const int height = kHeights[static_cast<std::size_t>(i)];
    try {
      const Face face = open_bitmap_face(library.get(), path);
      const CellFont font = render_cells(face.get(), height);
      out << "// " << base_name(path) << ": ascent " << font.ascent << ", descent " << font.descent
          << "\n";
      write_array(out, "kRows" + std::to_string(height), font.rows, height);
    } catch (const FontError& error) {
      std::cerr << "font_generator: " << path << ": " << error.what() << "\n";
      return 1;
    }
  }

  out << "constexpr Font kFont8{8, 8, kRows8};\n"
         "constexpr Font kFont14{8, 14, kRows14};\n"
         "constexpr Font kFont16{8, 16, kRows16};\n\n"
         "}  // namespace\n\n"
         "const Font& font_for_cell_height(int cell_height) {\n"
         "  switch (cell_height) {\n"
         "    case 14:\n"
         "      return kFont14;\n"
         "    case 16:\n"
         "      return kFont16;\n"
         "    default:\n"
         "      assert(cell_height == 8 && \"text cells are 8, 14 or 16 rows\");\n"
         "      return kFont8;\n"
         "  }\n"
         "}\n\n"
         "}  // namespace host\n";

  std::ofstream file(output_path, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "font_generator: cannot write " << output_path << "\n";
    std::remove(output_path.c_str());
    return 1;
  }
  return 0;
}
