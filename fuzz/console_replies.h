// What "%f" reads from the console, worked out apart from the console's own reader: the
// characters a read sees and, at each position, the result, the number's text and how much of
// the input the read takes. The fuzzers hold the reader to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fuzzing {

// The characters that reads see in these bytes: CR LF as one LF, nothing from the first
// end-of-file mark (Ctrl+Z) on.
std::string console_characters(std::span<const std::uint8_t> bytes);

struct ExpectedRead {
  int result = -1;           // 1: a number; 0: no number there; -1: input ended first
  std::string text;          // the number's text as taken, at most 64 characters
  std::size_t consumed = 0;  // characters taken: the white space before, then the text
};

// The read of one number from `characters` at `position`.
ExpectedRead expected_read(std::string_view characters, std::size_t position);

struct ExpectedValue {
  float value = 0.0f;
  bool overflow = false;  // too large for a single but not for a double: the overflow fault
};

// The nearest single of the nearest double of the text; an infinity at or beyond the largest
// double.
ExpectedValue expected_value(const std::string& text);

}  // namespace fuzzing
