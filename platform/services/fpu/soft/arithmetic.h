// Addition, subtraction, multiplication and division of extended values, and of an extended value
// with an operand of another format, as the unit does them with 64-bit precision control and
// every exception masked. The paths the plot takes (normal operands, normal results) are inline
// here; operations on zeros, denormals, infinities, NaNs and unsupported formats are out of line.
#pragma once

#include <algorithm>
#include <bit>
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

// Out of line: a sum whose high word is zero, one that cancels or one of denormals.
Extended add_cancelled(bool negative, bool zero_negative, int larger_exponent, Uint128 sum);

// Both numbers, each exponent given as its scale (a denormal's that of exponent 1).
[[gnu::always_inline]] constexpr Extended add_scaled(std::uint64_t a_significand, int a_exponent,
                                                     bool a_negative, std::uint64_t b_significand,
                                                     int b_exponent, bool b_negative) {
  // Which operand is larger is as good as random to a branch predictor: chosen by selections,
  // which compilers make conditional moves here. The distance comes from the exponents alone,
  // beside the choice rather than after it.
  const bool b_larger =
      (a_exponent < b_exponent) | ((a_exponent == b_exponent) & (a_significand < b_significand));
  const std::uint64_t larger = b_larger ? b_significand : a_significand;
  const std::uint64_t smaller = b_larger ? a_significand : b_significand;
  const int larger_exponent = b_larger ? b_exponent : a_exponent;
  const bool negative = b_larger ? b_negative : a_negative;
  const int difference = a_exponent - b_exponent;
  // One bit of headroom above for a carry; 63 below, far more than rounding needs. The smaller,
  // when near (as in all of the plot's sums), takes two shifts; when far, it lies in the low word
  // alone, with the bits shifted out below that jammed into its lowest bit (from 127 places on,
  // all of them). Unlike the choice of the larger, the distance makes a predictable branch.
  const Uint128 aligned_larger = from_halves(larger >> 1, larger << 63);
  const int distance = difference < 0 ? -difference : difference;
  std::uint64_t aligned_high = 0;
  std::uint64_t aligned_low = 0;
  if (distance < 63) [[likely]] {
    aligned_high = smaller >> (distance + 1);
    aligned_low = (smaller << 1) << (62 - distance);
  } else {
    aligned_low = shift_right_jam_within_word(smaller, std::min(distance, 126) - 63);
  }
  const Uint128 aligned_smaller = from_halves(aligned_high, aligned_low);
  // Subtracted by adding the two's complement, again without a branch.
  const Uint128 negate = 0 - Uint128{a_negative != b_negative};
  const Uint128 sum = aligned_larger + ((aligned_smaller ^ negate) - negate);
  if (high_half(sum) == 0) [[unlikely]] {
    return add_cancelled(negative, a_negative && b_negative, larger_exponent, sum);
  }
  // The top bit of the sum lies in its high word: normalised by a shift within a word.
  const int shift = std::countl_zero(high_half(sum));
  return round_and_pack(negative, larger_exponent + 1 - shift, shift_left_within_word(sum, shift));
}

// Both numbers.
constexpr Extended add_numbers(Extended a, Extended b, bool subtract) {
  return add_scaled(a.significand(), effective_exponent(a), a.negative(), b.significand(),
                    effective_exponent(b), b.negative() != subtract);
}

// Both normal: the exponent fields are the scales.
constexpr Extended add_normals(Extended a, Extended b, bool subtract) {
  return add_scaled(a.significand(), a.exponent(), a.negative(), b.significand(), b.exponent(),
                    b.negative() != subtract);
}

// Significands whose top bits are set, each exponent given as its scale.
constexpr Extended multiply_scaled(std::uint64_t multiplicand, int multiplicand_exponent,
                                   std::uint64_t multiplier, int multiplier_exponent,
                                   bool negative) {
  // The product has its own top bit set, or the one below it.
  const Uint128 significand = product(multiplicand, multiplier);
  const int shift = static_cast<int>(~high_half(significand) >> 63);
  return round_and_pack(negative,
                        multiplicand_exponent + multiplier_exponent - exponent_bias + 1 - shift,
                        shift_left_within_word(significand, shift));
}

// Both numbers: zeros and denormals among them, the denormals normalised first.
constexpr Extended multiply_numbers(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  const std::uint64_t multiplicand = a.significand();
  const std::uint64_t multiplier = b.significand();
  if (multiplicand == 0 || multiplier == 0) {
    return make(negative, 0, 0);
  }
  const int multiplicand_shift = std::countl_zero(multiplicand);
  const int multiplier_shift = std::countl_zero(multiplier);
  return multiply_scaled(multiplicand << multiplicand_shift,
                         effective_exponent(a) - multiplicand_shift, multiplier << multiplier_shift,
                         effective_exponent(b) - multiplier_shift, negative);
}

// Both normal.
constexpr Extended multiply_normals(Extended a, Extended b) {
  return multiply_scaled(a.significand(), a.exponent(), b.significand(), b.exponent(),
                         a.negative() != b.negative());
}

// Significands whose top bits are set, each exponent given as its scale.
constexpr Extended divide_scaled(std::uint64_t dividend, int dividend_exponent,
                                 std::uint64_t divisor, int divisor_exponent, bool negative) {
  // Scaled so that the quotient has exactly 64 bits.
  const bool smaller = dividend < divisor;
  const WordDivision division =
      divide(smaller ? dividend : dividend >> 1, smaller ? 0 : dividend << 63, divisor);
  const std::uint64_t remainder = division.remainder;
  // The first bit beyond the quotient, and a sticky bit for whatever lies beyond that. No
  // quotient of two 64-bit significands lies exactly half way between two 64-bit ones.
  const bool half_or_more = remainder >= divisor - remainder;
  const std::uint64_t beyond = (half_or_more ? integer_bit : 0) | (remainder != 0 ? 1 : 0);
  const int exponent = dividend_exponent - divisor_exponent + exponent_bias - (smaller ? 1 : 0);
  return round_and_pack(negative, exponent, from_halves(division.quotient, beyond));
}

// Both numbers, zeros and denormals among them; the divisor is not zero.
constexpr Extended divide_numbers(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  const std::uint64_t dividend = a.significand();
  if (dividend == 0) {
    return make(negative, 0, 0);
  }
  const std::uint64_t divisor = b.significand();
  const int dividend_shift = std::countl_zero(dividend);
  const int divisor_shift = std::countl_zero(divisor);
  return divide_scaled(dividend << dividend_shift, effective_exponent(a) - dividend_shift,
                       divisor << divisor_shift, effective_exponent(b) - divisor_shift, negative);
}

// Both normal.
constexpr Extended divide_normals(Extended a, Extended b) {
  return divide_scaled(a.significand(), a.exponent(), b.significand(), b.exponent(),
                       a.negative() != b.negative());
}

constexpr Extended operator+(Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return add_normals(a, b, false);
  }
  return add_special(a, b, false);
}

constexpr Extended operator-(Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return add_normals(a, b, true);
  }
  return add_special(a, b, true);
}

constexpr Extended operator*(Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return multiply_normals(a, b);
  }
  return multiply_special(a, b);
}

constexpr Extended operator/(Extended a, Extended b) {
  if (is_normal(a) && is_normal(b)) [[likely]] {
    return divide_normals(a, b);
  }
  return divide_special(a, b);
}

// Changes the sign and nothing else, NaNs included, as fchs does.
constexpr Extended operator-(Extended value) {
  return Extended::from_bits(value.sign_exponent() ^ sign_bit, value.significand());
}

// With an operand of another format that widens to a normal value, each operation takes the path
// of two normal values without testing the widened operand again.
template <StoredOperand T>
constexpr Extended operator+(Extended a, T b) {
  if (is_normal(a) && widens_to_normal(b)) [[likely]] {
    return add_normals(a, operand(b), false);
  }
  return a + operand(b);
}
template <StoredOperand T>
constexpr Extended operator+(T a, Extended b) {
  if (widens_to_normal(a) && is_normal(b)) [[likely]] {
    return add_normals(operand(a), b, false);
  }
  return operand(a) + b;
}
template <StoredOperand T>
constexpr Extended operator-(Extended a, T b) {
  if (is_normal(a) && widens_to_normal(b)) [[likely]] {
    return add_normals(a, operand(b), true);
  }
  return a - operand(b);
}
template <StoredOperand T>
constexpr Extended operator-(T a, Extended b) {
  if (widens_to_normal(a) && is_normal(b)) [[likely]] {
    return add_normals(operand(a), b, true);
  }
  return operand(a) - b;
}
template <StoredOperand T>
constexpr Extended operator*(Extended a, T b) {
  if (is_normal(a) && widens_to_normal(b)) [[likely]] {
    return multiply_normals(a, operand(b));
  }
  return a * operand(b);
}
template <StoredOperand T>
constexpr Extended operator*(T a, Extended b) {
  if (widens_to_normal(a) && is_normal(b)) [[likely]] {
    return multiply_normals(operand(a), b);
  }
  return operand(a) * b;
}
template <StoredOperand T>
constexpr Extended operator/(Extended a, T b) {
  if (is_normal(a) && widens_to_normal(b)) [[likely]] {
    return divide_normals(a, operand(b));
  }
  return a / operand(b);
}
template <StoredOperand T>
constexpr Extended operator/(T a, Extended b) {
  if (widens_to_normal(a) && is_normal(b)) [[likely]] {
    return divide_normals(operand(a), b);
  }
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
