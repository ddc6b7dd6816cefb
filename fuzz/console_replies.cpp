#include "fuzz/console_replies.h"

#include <cfloat>
#include <cstdlib>
#include <limits>

namespace fuzzing {
namespace {

constexpr std::uint8_t end_of_file_mark = 0x1A;
constexpr std::size_t longest_number = 64;

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Takes characters while they fit the number's grammar and the text is not full.
class Taker {
 public:
  Taker(std::string_view characters, std::size_t position)
      : characters_(characters), position_(position) {}

  bool take_if(bool (*fits)(char)) {
    if (text_.size() == longest_number || position_ == characters_.size() ||
        !fits(characters_[position_])) {
      return false;
    }
    text_ += characters_[position_++];
    return true;
  }
  bool take_digits() {
    bool any = false;
    while (take_if(is_digit)) {
      any = true;
    }
    return any;
  }

  std::size_t position() const { return position_; }
  const std::string& text() const { return text_; }

 private:
  std::string_view characters_;
  std::size_t position_;
  std::string text_;
};

}  // namespace

std::string console_characters(std::span<const std::uint8_t> bytes) {
  std::string characters;
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != end_of_file_mark; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;  // the LF that follows stands for both
    }
    characters += static_cast<char>(bytes[i]);
  }
  return characters;
}

ExpectedRead expected_read(std::string_view characters, std::size_t position) {
  const std::size_t start = position;
  while (position < characters.size() && is_white_space(characters[position])) {
    ++position;
  }
  ExpectedRead read;
  if (position == characters.size()) {
    read.result = -1;
    read.consumed = position - start;
    return read;
  }
  Taker taker{characters, position};
  const auto sign = [](char c) { return c == '+' || c == '-'; };
  taker.take_if(sign);
  bool digits = taker.take_digits();
  if (taker.take_if([](char c) { return c == '.'; })) {
    digits = taker.take_digits() || digits;
  }
  if (digits && taker.take_if([](char c) { return c == 'e' || c == 'E'; })) {
    taker.take_if(sign);
    taker.take_digits();
  }
  read.result = digits ? 1 : 0;
  read.text = taker.text();
  read.consumed = taker.position() - start;
  return read;
}

ExpectedValue expected_value(const std::string& text) {
  // strtod rounds correctly; the conversion to float rounds to nearest, ties to even, on the
  // vector unit, apart from the x87 store the reader uses.
  const double nearest_double = std::strtod(text.c_str(), nullptr);
  constexpr float infinity = std::numeric_limits<float>::infinity();
  if (nearest_double >= DBL_MAX || nearest_double <= -DBL_MAX) {
    return {nearest_double > 0 ? infinity : -infinity, false};
  }
  // Halfway between the largest single and 2^128 rounds up, to even: an overflow.
  constexpr double single_overflow = 0x1.ffffffp127;
  if (nearest_double >= single_overflow || nearest_double <= -single_overflow) {
    return {nearest_double > 0 ? infinity : -infinity, true};
  }
  return {static_cast<float>(nearest_double), false};
}

}  // namespace fuzzing
