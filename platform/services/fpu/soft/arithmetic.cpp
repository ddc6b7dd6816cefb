/*
 * Settles operations with an operand that is not normal in a fixed order: the NaN choice first,
 * then infinities, then the numbers left, which go to the header's inline routines. add_scaled in
 * turn calls add_cancelled when a sum's high word is zero.
 */
#include "platform/services/fpu/soft/arithmetic.h"

#include <optional>

#include "platform/services/fpu/soft/x87_rules/nan_rule.h"

namespace fpu::soft {

Extended add_special(Extended a, Extended b, bool subtract) {
  if (const std::optional<Extended> nan = x87_nan_choice(a, b)) {
    return *nan;
  }
  // Subtraction flips b's sign, so infinity minus infinity is invalid while infinity minus
  // negative infinity stays infinite.
  const bool b_negative = b.negative() != subtract;
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if (a_infinite && b_infinite && a.negative() != b_negative) {
    return invalid_operation();
  }
  if (a_infinite) {
    return a;
  }
  if (b_infinite) {
    return infinity(b_negative);
  }
  return add_numbers(a, b, subtract);
}

Extended add_cancelled(bool negative, bool zero_negative, int larger_exponent, Uint128 sum) {
  if (sum == 0) {
    // An exact zero is positive unless both addends were negative.
    return make(zero_negative, 0, 0);
  }
  // The sum has one headroom bit, hence the + 1 below: significands one unit apart at equal
  // exponents leave 2^63, so the shift is 64 and the exponent drops by 63.
  const int shift = leading_zeros(sum);
  return round_and_pack(negative, larger_exponent + 1 - shift, shift_left(sum, shift));
}

Extended multiply_special(Extended a, Extended b) {
  if (const std::optional<Extended> nan = x87_nan_choice(a, b)) {
    return *nan;
  }
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if ((a_infinite && b.significand() == 0) || (b_infinite && a.significand() == 0)) {
    return invalid_operation();  // infinity times zero
  }
  if (a_infinite || b_infinite) {
    return infinity(a.negative() != b.negative());
  }
  return multiply_numbers(a, b);
}

Extended divide_special(Extended a, Extended b) {
  if (const std::optional<Extended> nan = x87_nan_choice(a, b)) {
    return *nan;
  }
  const bool negative = a.negative() != b.negative();
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if (a_infinite && b_infinite) {
    return invalid_operation();
  }
  if (a_infinite) {
    return infinity(negative);  // even divided by zero, which is no division by zero then
  }
  if (b_infinite) {
    return make(negative, 0, 0);
  }
  // With infinities gone, zero by zero raises invalid alone and any other number by zero the
  // divide flag; divide_numbers needs a nonzero divisor.
  if (b.significand() == 0) {
    if (a.significand() == 0) {
      return invalid_operation();
    }
    set_flag(divide_by_zero_flag);
    return infinity(negative);
  }
  return divide_numbers(a, b);
}

}  // namespace fpu::soft
