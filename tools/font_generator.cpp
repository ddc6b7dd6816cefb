// Build-time tool: turns three gzipped X11 PCF bitmap fonts into a C++ source that defines the
// console fonts of platform/screen/font.h, one for each text cell height (8, 14 and 16 rows).
//
//   font_generator OUTPUT.cpp FONT8.pcf.gz FONT14.pcf.gz FONT16.pcf.gz
//
// Only what the console needs is read from the PCF: the table of contents, the glyph metrics,
// the bitmaps, the encodings and the font's ascent and descent. Each glyph is set in an 8-pixel
// wide cell with the baseline at the font's ascent, so every glyph of a font shares one baseline.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCodes = 256;

// Table types in the table of contents.
constexpr std::uint32_t kAccelerators = 1u << 1;
constexpr std::uint32_t kMetrics = 1u << 2;
constexpr std::uint32_t kBitmaps = 1u << 3;
constexpr std::uint32_t kBdfEncodings = 1u << 5;
constexpr std::uint32_t kBdfAccelerators = 1u << 8;

// Bits of a table's format word.
constexpr std::uint32_t kFormatMask = 0xffffff00u;
constexpr std::uint32_t kDefaultFormat = 0x00000000u;
constexpr std::uint32_t kAccelWithInkBounds = 0x00000100u;
constexpr std::uint32_t kCompressedMetrics = 0x00000100u;
constexpr std::uint32_t kGlyphPadMask = 3u << 0;
constexpr std::uint32_t kByteMsbFirst = 1u << 2;
constexpr std::uint32_t kBitMsbFirst = 1u << 3;
constexpr std::uint32_t kScanUnitShift = 4;

constexpr std::uint16_t kNoGlyph = 0xffff;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw FontError("cannot open the file");
  }
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 16384> chunk{};
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      int code = 0;
      const std::string message = gzerror(file, &code);
      gzclose(file);
      throw FontError("cannot read the file: " + message);
    }
    if (got == 0) {
      // Z_BUF_ERROR here means the file ended in the middle of the compressed stream.
      int code = Z_OK;
      gzerror(file, &code);
      if (code != Z_OK) {
        gzclose(file);
        throw FontError("the compressed file is truncated");
      }
      break;
    }
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  return data;
}

struct Metrics {
  int left_bearing = 0;
  int right_bearing = 0;
  int ascent = 0;
  int descent = 0;

  int width() const { return right_bearing - left_bearing; }
  int height() const { return ascent + descent; }
};

// A glyph as the PCF stores it: rows of `width()` pixels, normalised to MSB-first bytes with
// rows packed to whole bytes.
struct Glyph {
  Metrics metrics;
  std::vector<std::uint8_t> bits;
  int row_bytes = 0;

  bool pixel(int row, int column) const {
    return (bits[static_cast<std::size_t>(row * row_bytes + column / 8)] >> (7 - column % 8)) & 1;
  }
};

struct PcfFont {
  int ascent = 0;
  int descent = 0;
  std::vector<Glyph> glyphs;
  std::array<int, kCodes> glyph_of_code{};  // -1 where the font has no glyph
};

// Bounds-checked reads from one table of the file; integers are in the table's byte order.
class TableReader {
 public:
  TableReader(const std::vector<std::uint8_t>& data, std::size_t offset, std::size_t size,
              const std::string& what)
      : data_(data), position_(offset), end_(offset), what_(what) {
    if (offset > data.size()) {
      throw FontError(what + " table lies outside the file");
    }
    // bdftopcf overstates the size of accelerator tables, so one that comes last in the file
    // claims to run past its end; the file's end is the limit then.
    end_ = offset + std::min<std::size_t>(size, data.size() - offset);
    format_ = u32_little();  // the format word itself is always little-endian
    big_endian_ = (format_ & kByteMsbFirst) != 0;
  }

  std::uint32_t format() const { return format_; }
  std::size_t position() const { return position_; }

  std::uint8_t u8() {
    need(1);
    return data_[position_++];
  }
  std::uint16_t u16() {
    need(2);
    const std::uint8_t a = data_[position_];
    const std::uint8_t b = data_[position_ + 1];
    position_ += 2;
    return static_cast<std::uint16_t>(big_endian_ ? (a << 8) | b : (b << 8) | a);
  }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return big_endian_ ? u32_big() : u32_little(); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  const std::uint8_t* bytes(std::size_t count) {
    need(count);
    const std::uint8_t* start = data_.data() + position_;
    position_ += count;
    return start;
  }

 private:
  void need(std::size_t count) const {
    if (count > end_ - position_) {
      throw FontError(what_ + " table is truncated");
    }
  }
  std::uint32_t u32_little() {
    const std::uint8_t* b = bytes(4);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
  }
  std::uint32_t u32_big() {
    const std::uint8_t* b = bytes(4);
    return std::uint32_t{b[3]} | std::uint32_t{b[2]} << 8 | std::uint32_t{b[1]} << 16 |
           std::uint32_t{b[0]} << 24;
  }

  const std::vector<std::uint8_t>& data_;
  std::size_t position_;
  std::size_t end_;
  std::string what_;
  std::uint32_t format_ = 0;
  bool big_endian_ = false;
};

struct TableEntry {
  std::uint32_t type = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

class PcfParser {
 public:
  explicit PcfParser(const std::vector<std::uint8_t>& data) : data_(data) {
    read_table_of_contents();
  }

  PcfFont parse() {
    PcfFont font;
    const std::vector<Metrics> metrics = read_metrics();
    read_bitmaps(metrics, font);
    read_encodings(font);
    read_ascent_descent(font);
    return font;
  }

 private:
  void read_table_of_contents() {
    // The header is little-endian whatever the tables use.
    if (data_.size() < 8 || data_[0] != 0x01 || data_[1] != 'f' || data_[2] != 'c' ||
        data_[3] != 'p') {
      throw FontError("not a PCF font");
    }
    auto le32 = [this](std::size_t at) {
      return std::uint32_t{data_[at]} | std::uint32_t{data_[at + 1]} << 8 |
             std::uint32_t{data_[at + 2]} << 16 | std::uint32_t{data_[at + 3]} << 24;
    };
    const std::uint32_t count = le32(4);
    if (count > (data_.size() - 8) / 16) {
      throw FontError("PCF table of contents is truncated");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = 8 + 16 * static_cast<std::size_t>(i);
      // Each entry is type, format, size, offset; the format is repeated at the table's start.
      tables_.push_back(TableEntry{le32(at), le32(at + 12), le32(at + 8)});
    }
  }

  const TableEntry* find(std::uint32_t type) const {
    for (const TableEntry& entry : tables_) {
      if (entry.type == type) {
        return &entry;
      }
    }
    return nullptr;
  }

  TableReader open(std::uint32_t type, const char* what) const {
    const TableEntry* entry = find(type);
    if (entry == nullptr) {
      throw FontError(std::string("PCF font has no ") + what + " table");
    }
    return TableReader(data_, entry->offset, entry->size, what);
  }

  static Metrics read_uncompressed_metric(TableReader& in) {
    Metrics m;
    m.left_bearing = in.i16();
    m.right_bearing = in.i16();
    in.i16();  // character width: the cell fixes the advance
    m.ascent = in.i16();
    m.descent = in.i16();
    in.u16();  // attributes
    return m;
  }

  std::vector<Metrics> read_metrics() const {
    TableReader in = open(kMetrics, "metrics");
    std::vector<Metrics> metrics;
    if ((in.format() & kFormatMask) == kCompressedMetrics) {
      const int count = in.i16();
      for (int i = 0; i < count; ++i) {
        Metrics m;
        m.left_bearing = in.u8() - 0x80;
        m.right_bearing = in.u8() - 0x80;
        in.u8();  // character width
        m.ascent = in.u8() - 0x80;
        m.descent = in.u8() - 0x80;
        metrics.push_back(m);
      }
    } else if ((in.format() & kFormatMask) == kDefaultFormat) {
      const std::int32_t count = in.i32();
      for (std::int32_t i = 0; i < count; ++i) {
        metrics.push_back(read_uncompressed_metric(in));
      }
    } else {
      throw FontError("unknown PCF metrics format");
    }
    for (const Metrics& m : metrics) {
      if (m.width() < 0 || m.height() < 0) {
        throw FontError("PCF glyph has a negative size");
      }
    }
    return metrics;
  }

  void read_bitmaps(const std::vector<Metrics>& metrics, PcfFont& font) const {
    TableReader in = open(kBitmaps, "bitmaps");
    const std::uint32_t format = in.format();
    if ((format & kFormatMask) != kDefaultFormat) {
      throw FontError("unknown PCF bitmaps format");
    }
    const std::int32_t count = in.i32();
    if (count < 0 || static_cast<std::size_t>(count) != metrics.size()) {
      throw FontError("PCF bitmaps and metrics disagree on the number of glyphs");
    }
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(count));
    for (std::uint32_t& offset : offsets) {
      offset = in.u32();
    }
    std::array<std::uint32_t, 4> sizes{};
    for (std::uint32_t& size : sizes) {
      size = in.u32();
    }
    const std::uint32_t pad_index = format & kGlyphPadMask;
    const std::size_t data_size = sizes[pad_index];
    const std::uint8_t* bitmap = in.bytes(data_size);

    const int pad_bytes = 1 << pad_index;                         // row alignment
    const int scan_unit = 1 << ((format >> kScanUnitShift) & 3);  // bytes per unit
    const bool msb_bit_first = (format & kBitMsbFirst) != 0;
    const bool msb_byte_first = (format & kByteMsbFirst) != 0;
    // Bytes hold pixels left to right once each is bit-reversed for LSB-first fonts, unless the
    // byte order differs from the bit order, when they are swapped within each scan unit.
    const bool swap_units = msb_bit_first != msb_byte_first && scan_unit > 1;
    if (swap_units && pad_bytes % scan_unit != 0) {
      throw FontError("PCF scan unit is wider than the glyph padding");
    }

    for (std::size_t g = 0; g < metrics.size(); ++g) {
      const Metrics& m = metrics[g];
      Glyph glyph;
      glyph.metrics = m;
      glyph.row_bytes = (m.width() + 7) / 8;
      const int stride = (m.width() + pad_bytes * 8 - 1) / (pad_bytes * 8) * pad_bytes;
      const std::size_t need = static_cast<std::size_t>(stride) * m.height();
      if (offsets[g] > data_size || need > data_size - offsets[g]) {
        throw FontError("PCF glyph bitmap lies outside the bitmaps table");
      }
      glyph.bits.assign(static_cast<std::size_t>(glyph.row_bytes) * m.height(), 0);
      for (int row = 0; row < m.height(); ++row) {
        const std::uint8_t* source = bitmap + offsets[g] + static_cast<std::size_t>(row) * stride;
        for (int b = 0; b < glyph.row_bytes; ++b) {
          int index = b;
          if (swap_units) {
            index = b / scan_unit * scan_unit + (scan_unit - 1 - b % scan_unit);
          }
          std::uint8_t byte = source[index];
          if (!msb_bit_first) {
            byte = reverse_bits(byte);
          }
          glyph.bits[static_cast<std::size_t>(row * glyph.row_bytes + b)] = byte;
        }
      }
      font.glyphs.push_back(std::move(glyph));
    }
  }

  static std::uint8_t reverse_bits(std::uint8_t byte) {
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
      out = static_cast<std::uint8_t>(out << 1 | ((byte >> i) & 1));
    }
    return out;
  }

  void read_encodings(PcfFont& font) const {
    TableReader in = open(kBdfEncodings, "encodings");
    if ((in.format() & kFormatMask) != kDefaultFormat) {
      throw FontError("unknown PCF encodings format");
    }
    const int min_byte2 = in.i16();
    const int max_byte2 = in.i16();
    const int min_byte1 = in.i16();
    const int max_byte1 = in.i16();
    in.i16();  // default character: a missing code stays blank instead
    if (min_byte2 > max_byte2 || min_byte1 > max_byte1 || min_byte2 < 0 || min_byte1 < 0) {
      throw FontError("bad PCF encoding ranges");
    }
    font.glyph_of_code.fill(-1);
    for (int byte1 = min_byte1; byte1 <= max_byte1; ++byte1) {
      for (int byte2 = min_byte2; byte2 <= max_byte2; ++byte2) {
        const std::uint16_t index = in.u16();
        // Only the first 256 codes have a place in the console font.
        if (byte1 != 0 || byte2 >= kCodes || index == kNoGlyph) {
          continue;
        }
        if (index >= font.glyphs.size()) {
          throw FontError("PCF encoding names a glyph the font does not have");
        }
        font.glyph_of_code[static_cast<std::size_t>(byte2)] = index;
      }
    }
  }

  void read_ascent_descent(PcfFont& font) const {
    // The BDF accelerators are the more accurate when both exist.
    const bool bdf = find(kBdfAccelerators) != nullptr;
    TableReader in =
        open(bdf ? kBdfAccelerators : kAccelerators, bdf ? "BDF accelerators" : "accelerators");
    const std::uint32_t kind = in.format() & kFormatMask;
    if (kind != kDefaultFormat && kind != kAccelWithInkBounds) {
      throw FontError("unknown PCF accelerators format");
    }
    in.bytes(8);  // flags and padding
    font.ascent = in.i32();
    font.descent = in.i32();
    if (font.ascent + font.descent <= 0) {
      throw FontError("PCF font has no height");
    }
  }

  const std::vector<std::uint8_t>& data_;
  std::vector<TableEntry> tables_;
};

// The glyphs as rows of the cell: byte `code * height + row`, MSB leftmost.
std::vector<std::uint8_t> render_cells(const PcfFont& font, int height) {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kCodes) * height, 0);
  // A font box that does not match the cell is centred in it; the odd row goes below.
  const int top = (height - (font.ascent + font.descent)) / 2;
  const int baseline = top + font.ascent;
  for (int code = 0; code < kCodes; ++code) {
    const int index = font.glyph_of_code[static_cast<std::size_t>(code)];
    if (index < 0) {
      continue;
    }
    const Glyph& glyph = font.glyphs[static_cast<std::size_t>(index)];
    const Metrics& m = glyph.metrics;
    for (int r = 0; r < m.height(); ++r) {
      const int y = baseline - m.ascent + r;
      if (y < 0 || y >= height) {
        continue;
      }
      for (int c = 0; c < m.width(); ++c) {
        const int x = m.left_bearing + c;
        if (x < 0 || x >= kCellWidth || !glyph.pixel(r, c)) {
          continue;
        }
        rows[static_cast<std::size_t>(code * height + y)] |= static_cast<std::uint8_t>(0x80u >> x);
      }
    }
  }
  return rows;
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

  for (int i = 0; i < 3; ++i) {
    const std::string path = argv[2 + i];
    try {
      const std::vector<std::uint8_t> data = read_gzip_file(path);
      const PcfFont font = PcfParser(data).parse();
      out << "// " << base_name(path) << ": ascent " << font.ascent << ", descent " << font.descent
          << "\n";
      write_array(out, "kRows" + std::to_string(kHeights[static_cast<std::size_t>(i)]),
                  render_cells(font, kHeights[static_cast<std::size_t>(i)]),
                  kHeights[static_cast<std::size_t>(i)]);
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
