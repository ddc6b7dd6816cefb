// A model of the part of a terminal that the terminal display uses: cursor placement, 24-bit
// colours, erasing the display and UTF-8 glyphs. The cells it ends up with are what a real
// terminal would show. Only the cells written are kept, so a terminal of any size can be had.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/displays/terminal/terminal_cells.h"

namespace testing_support {

class TerminalModel {
 public:
  TerminalModel(int columns, int rows) : columns_(columns), rows_(rows) {}

  // Feeds the terminal what a display wrote.
  void apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = control_sequence(bytes, i);
        continue;
      }
      char32_t glyph = byte;
      int length = 1;
      if (byte >= 0xF0) {
        glyph = byte & 0x07;
        length = 4;
      } else if (byte >= 0xE0) {
        glyph = byte & 0x0F;
        length = 3;
      } else if (byte >= 0xC0) {
        glyph = byte & 0x1F;
        length = 2;
      }
      for (int k = 1; k < length; ++k) {
        glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      }
      i += static_cast<std::size_t>(length);
      put(glyph);
    }
  }

  const host::terminal::Cell& at(int row, int column) const {
    const auto found = cells_.find(index(row, column));
    return found == cells_.end() ? blank_ : found->second;
  }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  std::uint32_t foreground() const { return foreground_; }
  std::uint32_t background() const { return background_; }
  // Glyphs written since the last call.
  int take_written() { return std::exchange(written_, 0); }
  // Times the whole display was erased.
  int erased() const { return erased_; }

 private:
  void put(char32_t glyph) {
    ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
        << "a glyph written outside the terminal at " << row_ << "," << column_;
    // A space shows only its background.
    cells_[index(row_, column_)] = glyph == U' '
                                       ? host::terminal::Cell{U' ', background_, background_}
                                       : host::terminal::Cell{glyph, foreground_, background_};
    ++written_;
    if (column_ + 1 < columns_) {
      ++column_;
    } else {
      wrap_pending_ = true;  // the next glyph without a cursor move would be lost to us
      column_ = columns_;
    }
  }

  std::size_t control_sequence(std::string_view bytes, std::size_t start) {
    EXPECT_LT(start + 1, bytes.size());
    EXPECT_EQ(bytes[start + 1], '[') << "only control sequences are expected";
    std::size_t end = start + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
      ++end;
    }
    const std::string parameters{bytes.substr(start + 2, end - start - 2)};
    std::vector<int> values;
    std::size_t p = 0;
    while (p <= parameters.size()) {
      const std::size_t next = std::min(parameters.find(';', p), parameters.size());
      values.push_back(next > p ? std::stoi(parameters.substr(p, next - p)) : 0);
      p = next + 1;
    }
    switch (bytes[end]) {
      case 'H':
        row_ = values.at(0) - 1;
        column_ = values.at(1) - 1;
        wrap_pending_ = false;
        break;
      case 'C':
        EXPECT_FALSE(wrap_pending_) << "a cursor move counted from past the last column";
        column_ += values.at(0);
        break;
      case 'm':
        sgr(values);
        break;
      case 'J':
        // The whole display, in the background colour set; the cursor stays.
        EXPECT_EQ(values.at(0), 2) << "only the whole display is erased";
        cells_.clear();
        blank_ = host::terminal::Cell{U' ', background_, background_};
        ++erased_;
        break;
      default:
        ADD_FAILURE() << "unexpected control sequence " << parameters << bytes[end];
    }
    return end + 1;
  }

  void sgr(const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
        const auto rgb = static_cast<std::uint32_t>((values[i + 2] << 16) | (values[i + 3] << 8) |
                                                    values[i + 4]);
        (v == 38 ? foreground_ : background_) = rgb;
        i += 4;
      } else {
        ADD_FAILURE() << "unexpected colour setting " << v;
      }
    }
  }

  std::int64_t index(int row, int column) const {
    return static_cast<std::int64_t>(row) * columns_ + column;
  }

  int columns_;
  int rows_;
  // Cells never written show what the terminal showed before: '#' in a colour of its own.
  std::unordered_map<std::int64_t, host::terminal::Cell> cells_;
  host::terminal::Cell blank_{U'#', 1, 1};
  int erased_ = 0;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  std::uint32_t foreground_ = 0xC0C0C0;
  std::uint32_t background_ = 0x101010;
  int written_ = 0;
};

}  // namespace testing_support
