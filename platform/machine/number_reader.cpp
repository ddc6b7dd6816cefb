/*
 * Takes one number from the input a character at a time, with a single character of look-ahead
 * held in `next_`. read_number_text drives Reader in a fixed order: start loads the first
 * character, the take calls each store a character that fits and read the one after it, and finish
 * returns the leftover and ends the text.
 */
#include "platform/machine/number_reader.h"

#include "platform/machine/console/standard_input.h"

namespace host {
namespace {

constexpr std::size_t longest_number = 64;

bool is_white_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

class Reader {
 public:
  Reader(StandardInput& input, NumberText& number) : input_(input), number_(number) {}

  // Skips white space; false when input ends first.
  bool start() {
    do {
      next_ = input_.read_character();
    } while (is_white_space(next_));
    return next_ >= 0;
  }

  // The 64th character is stored without reading another, so `next_` is then one already taken and
  // finish must not put it back. The end of input, a negative value, fits nothing.
  bool take_if(bool fits) {
    if (!fits || full_) {
      return false;
    }
    number_.text[length_++] = static_cast<char>(next_);
    if (length_ == longest_number) {
      full_ = true;  // the limit ends the number without reading further
    } else {
      next_ = input_.read_character();
    }
    return true;
  }
  bool take_sign() { return take_if(next_ == '+' || next_ == '-'); }
  bool take_digits() {
    bool any = false;
    while (take_if(is_digit(next_))) {
      any = true;
    }
    return any;
  }
  bool take(char c) { return take_if(next_ == c); }
  bool take_exponent_mark() { return take_if(next_ == 'e' || next_ == 'E'); }

  // Puts back the character that did not fit.
  void finish() {
    if (!full_ && next_ >= 0) {
      input_.put_back(next_);
    }
    number_.text[length_] = '\0';
  }

 private:
  StandardInput& input_;
  NumberText& number_;
  std::size_t length_ = 0;
  int next_ = -1;
  bool full_ = false;
};

}  // namespace

NumberText read_number_text(StandardInput& input) {
  NumberText number;
  Reader reader{input, number};
  if (!reader.start()) {
    number.outcome = NumberText::Outcome::input_ended;
    return number;
  }
  reader.take_sign();
  bool digits = reader.take_digits();
  if (reader.take('.')) {
    // The call stands first so that the fraction is taken even when digits came before the point:
    // `5.` and `.5` are numbers, `.` alone is not.
    digits = reader.take_digits() || digits;
  }
  if (digits && reader.take_exponent_mark()) {
    reader.take_sign();
    reader.take_digits();
  }
  reader.finish();
  number.outcome = digits ? NumberText::Outcome::number : NumberText::Outcome::no_number;
  return number;
}

}  // namespace host
