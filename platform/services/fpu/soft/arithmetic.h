// Addition, subtraction, multiplication and division of extended values, and of an extended value
// with an operand of another format, as the unit does them with 64-bit precision control and
// every exception masked. The paths the plot takes (normal numbers, normal results) are inline
// here; operations on infinities, NaNs, zero divisors and unsupported formats are out of line.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>

#include "platform/services/fpu/soft/extended.h"
#include "platform/services/fpu/soft/round_and_pack.h"
#include "platform/services/fpu/soft/two_words.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {

Extended add_special(Extended a, Extended b, bool subtract);
Extended multiply_special(Extended a, Extended b);
Extended divide_special(Extended a, Extended b);

// Both numbers.
constexpr Extended add_numbers(Extended a, Extended b, bool subtract) {
  const bool a_negative = a.negative();
  const bool b_negative = b.negative() != subtract;
  const int a_exponent = effective_exponent(a);
  const int b_exponent = effective_exponent(b);
  // Exchanged by masks rather than by a branch: which operand is larger is as good as random
  // to a branch predictor, and compilers turn plain selections back into branches.
  const bool b_larger = (a_exponent < b_exponent) |
                        ((a_exponent == b_exponent) & (a.significand() < b.significand()));
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(b_larger);
  const std::uint64_t significands = (a.significand() ^ b.significand()) & mask;
  const std::uint64_t larger = a.significand() ^ significands;
  const std::uint64_t smaller = b.significand() ^ significands;
  const int exponents = (a_exponent ^ b_exponent) & static_cast<int>(mask);
  const int larger_exponent = a_exponent ^ exponents;
  const int smaller_exponent = b_exponent ^ exponents;
  const bool signs = (a_negative != b_negative) && b_larger;
  const bool larger_negative = a_negative != signs;
  const bool smaller_negative = b_negative != signs;
  // One bit of headroom above for a carry; 63 below, far more than rounding needs. Bits of the
  // smaller shifted out below those are jammed into the lowest bit; beyond 127 places all are.
  const Uint128 aligned_larger = Uint128{larger} << 63;
  const int distance = std::min(larger_exponent - smaller_exponent, 127);
  const std::uint64_t shifted_out = distance > 63 ? ~std::uint64_t{0} >> (127 - distance) : 0;
  const Uint128 aligned_smaller =
      shift_right(Uint128{smaller} << 63, distance) | ((smaller & shifted_out) != 0 ? 1 : 0);
  // Subtracted by adding the two's complement, again without a branch.
  const Uint128 negate = 0 - Uint128{larger_negative != smaller_negative};
  const Uint128 sum = aligned_larger + ((aligned_smaller ^ negate) - negate);
  if (sum == 0) {
    // An exact zero is positive unless both addends were negative.
    return make(larger_negative && smaller_negative, 0, 0);
  }
  const int shift = leading_zeros(sum);
  return round_and_pack(larger_negative, larger_exponent + 1 - shift, shift_left(sum, shift));
}

// Both numbers.
constexpr Extended multiply_numbers(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  const Uint128 significand = product(a.significand(), b.significand());
  if (significand == 0) {
    return make(negative, 0, 0);
  }
  const int shift = leading_zeros(significand);
  return round_and_pack(negative,
                        effective_exponent(a) + effective_exponent(b) - exponent_bias + 1 - shift,
                        shift_left(significand, shift));
}

// Both numbers; the divisor is not zero.
constexpr Extended divide_numbers(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  std::uint64_t dividend = a.significand();
  if (dividend == 0) {
    return make(negative, 0, 0);
  }
  std::uint64_t divisor = b.significand();
  const int dividend_shift = std::countl_zero(dividend);
  const int divisor_shift = std::countl_zero(divisor);
  dividend <<= dividend_shift;
  divisor <<= divisor_shift;
  // Scaled so that the quotient has exactly 64 bits.
  const bool smaller = dividend < divisor;
  const Uint128 scaled = smaller ? from_halves(dividend, 0) : Uint128{dividend} << 63;
  const WordDivision division = divide(high_half(scaled), low_half(scaled), divisor);
  const std::uint64_t remainder = division.remainder;
  // The first bit beyond the quotient, and a sticky bit for whatever lies beyond that. No
  // quotient of two 64-bit significands lies exactly half way between two 64-bit ones.
  const bool half_or_more = remainder >= divisor - remainder;
  const std::uint64_t beyond = (half_or_more ? integer_bit : 0) | (remainder != 0 ? 1 : 0);
  const int exponent = effective_exponent(a) - dividend_shift - effective_exponent(b) +
                       divisor_shift + exponent_bias - (smaller ? 1 : 0);
  return round_and_pack(negative, exponent, from_halves(division.quotient, beyond));
}

constexpr Extended operator+(Extended a, Extended b) {
  if (is_number(a) && is_number(b)) [[likely]] {
    return add_numbers(a, b, false);
  }
  return add_special(a, b, false);
}

constexpr Extended operator-(Extended a, Extended b) {
  if (is_number(a) && is_number(b)) [[likely]] {
    return add_numbers(a, b, true);
  }
  return add_special(a, b, true);
}

constexpr Extended operator*(Extended a, Extended b) {
  if (is_number(a) && is_number(b)) [[likely]] {
    return multiply_numbers(a, b);
  }
  return multiply_special(a, b);
}

constexpr Extended operator/(Extended a, Extended b) {
  if (is_number(a) && is_number(b) && b.significand() != 0) [[likely]] {
    return divide_numbers(a, b);
  }
  return divide_special(a, b);
}

// Changes the sign and nothing else, NaNs included, as fchs does.
constexpr Extended operator-(Extended value) {
  return Extended::from_bits(value.sign_exponent() ^ sign_bit, value.significand());
}

template <StoredOperand T>
constexpr Extended operator+(Extended a, T b) {
  return a + operand(b);
}
template <StoredOperand T>
constexpr Extended operator+(T a, Extended b) {
  return operand(a) + b;
}
template <StoredOperand T>
constexpr Extended operator-(Extended a, T b) {
  return a - operand(b);
}
template <StoredOperand T>
constexpr Extended operator-(T a, Extended b) {
  return operand(a) - b;
}
template <StoredOperand T>
constexpr Extended operator*(Extended a, T b) {
  return a * operand(b);
}
template <StoredOperand T>
constexpr Extended operator*(T a, Extended b) {
  return operand(a) * b;
}
template <StoredOperand T>
constexpr Extended operator/(Extended a, T b) {
  return a / operand(b);
}
template <StoredOperand T>
constexpr Extended operator/(T a, Extended b) {
  return operand(a) / b;
}

template <typename T>
requires StoredOperand<T> || std::same_as<T, Extended>
constexpr Extended& operator+=(Extended& a, T b) {
  return a = a + b;
}
template <typename T>
requires StoredOperand<T> || std::same_as<T, Extended>
constexpr Extended& operator-=(Extended& a, T b) {
  return a = a - b;
}
template <typename T>
requires StoredOperand<T> || std::same_as<T, Extended>
constexpr Extended& operator*=(Extended& a, T b) {
  return a = a * b;
}
template <typename T>
requires StoredOperand<T> || std::same_as<T, Extended>
constexpr Extended& operator/=(Extended& a, T b) {
  return a = a / b;
}

}  // namespace fpu::soft
