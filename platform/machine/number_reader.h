// The text of one number as the "%f" conversion takes it from the console's input: white space
// skipped across lines, an optional sign, digits with an optional point, and an exponent after
// at least one digit; at most 64 characters. The first character that does not fit is put back.
#pragma once

#include <array>
#include <cstddef>

namespace host {

class StandardInput;

struct NumberText {
  enum class Outcome { number, no_number, input_ended };
  Outcome outcome = Outcome::input_ended;
  // The characters taken, NUL-terminated; a number only when `outcome` says so.
  std::array<char, 65> text{};
};

NumberText read_number_text(StandardInput& input);

}  // namespace host
