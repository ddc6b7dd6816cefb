// The x87's 80-bit extended arithmetic in software, for hosts without the unit: the same
// formats, rounding to nearest with ties to even, denormals, infinities, NaNs and sticky fault
// flags, giving the bits the unit gives with 64-bit precision control and every exception
// masked. Cosine and sine are within an ulp of the correctly rounded result.
//
// Operands are classed as the unit classes them: zeros, normals and denormals (pseudo-denormals
// included, read as the unit reads them) are numbers; unnormals, pseudo-infinities and
// pseudo-NaNs are unsupported formats, which the unit meets with invalid and the indefinite NaN.
// The paths the plot takes through a dot (normal numbers, normal results) are inline here; the
// rest of every operation is out of line in fpu_soft.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>

#include "platform/services/fpu_faults.h"

namespace fpu::soft {

using fpu::divide_by_zero_flag;
using fpu::fault_flags;
using fpu::invalid_flag;
using fpu::overflow_flag;
using fpu::Pending;

namespace detail {
// Stands in for the unit's status word: one per machine, as the PC had one coprocessor.
inline Pending state;

inline void raise(std::uint16_t flag) {
  state.flags |= flag;
}
}  // namespace detail

// Clears every flag and count: the state a run starts in.
void reset();

// Whether anything at all has been raised or counted since the last reset or take.
inline bool pending() {
  return (detail::state.flags | detail::state.lost_angles | detail::state.failed_conversions) != 0;
}

// What has been raised and counted, handed over and cleared.
Pending take_pending();

namespace detail {
__extension__ typedef unsigned __int128 Uint128;

constexpr int exponent_bias = 16383;
constexpr std::uint16_t sign_bit = 0x8000;
constexpr std::uint16_t exponent_mask = 0x7FFF;  // all ones: infinities and NaNs
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 62;

// Whether the bits dropped below a kept part round it up, to nearest with ties to even. In
// bitwise logic, not in a branch, for the dropped bits are as good as random.
constexpr bool rounds_up(std::uint64_t kept, std::uint64_t dropped, int dropped_bits) {
  const std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  return (dropped > half) | ((dropped == half) & ((kept & 1) != 0));
}

constexpr std::uint64_t high_half(Uint128 value) {
  return static_cast<std::uint64_t>(value >> 64);
}
constexpr std::uint64_t low_half(Uint128 value) {
  return static_cast<std::uint64_t>(value);
}

constexpr int leading_zeros(Uint128 value) {
  const auto high = high_half(value);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low_half(value));
}

// Shifts right, folding every bit shifted out into the lowest bit, so that rounding later still
// sees that the value lay above the truncated one.
constexpr Uint128 shift_right_sticky(Uint128 value, int count) {
  if (count >= 128) [[unlikely]] {
    return value != 0 ? 1 : 0;
  }
  const Uint128 shifted_out = value & ((Uint128{1} << count) - 1);
  return (value >> count) | (shifted_out != 0 ? 1 : 0);
}
}  // namespace detail

class Extended {
 public:
  constexpr Extended() = default;  // +0

  // Exact, as fild loads them.
  constexpr Extended(std::int16_t value) : Extended(from_integer(value)) {}
  constexpr Extended(int value) : Extended(from_integer(value)) {}
  // Exact, as fld loads them: a signalling NaN raises invalid and becomes quiet.
  constexpr Extended(float value) : Extended(widen(value)) { quiet_on_load(); }
  constexpr Extended(double value) : Extended(widen(value)) { quiet_on_load(); }

  static constexpr Extended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    Extended value;
    value.sign_exponent_ = sign_exponent;
    value.significand_ = significand;
    return value;
  }

  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr bool negative() const { return (sign_exponent_ & detail::sign_bit) != 0; }
  // The biased exponent field: 0 for zeros and denormals, all ones for infinities and NaNs.
  constexpr int exponent() const { return sign_exponent_ & detail::exponent_mask; }

  // The value exactly as it stands, a signalling NaN left signalling and no flag raised: what
  // an arithmetic instruction makes of its memory operand before it looks at the NaN rules.
  static constexpr Extended widen(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return widen_binary(bits >> 31, (bits >> 23) & 0xFF, bits & 0x7F'FFFF, 8, 23);
  }
  static constexpr Extended widen(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return widen_binary(bits >> 63, (bits >> 52) & 0x7FF, bits & 0xF'FFFF'FFFF'FFFF, 11, 52);
  }

 private:
  static constexpr Extended make(bool negative, int exponent, std::uint64_t significand) {
    return from_bits(static_cast<std::uint16_t>((negative ? detail::sign_bit : 0) | exponent),
                     significand);
  }

  static constexpr Extended from_integer(std::int64_t value) {
    if (value == 0) {
      return Extended{};
    }
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    return make(value < 0, detail::exponent_bias + 63 - shift, magnitude << shift);
  }

  // A binary format with the given widths of its exponent and stored fraction.
  static constexpr Extended widen_binary(std::uint64_t sign, std::uint64_t exponent,
                                         std::uint64_t fraction, int exponent_bits,
                                         int fraction_bits) {
    const bool negative = sign != 0;
    const std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
    const int bias = (1 << (exponent_bits - 1)) - 1;
    if (exponent == all_ones) {
      return make(negative, detail::exponent_mask,
                  detail::integer_bit | fraction << (63 - fraction_bits));
    }
    if (exponent == 0) {
      if (fraction == 0) {
        return make(negative, 0, 0);
      }
      // A denormal of the narrow format is a normal number here.
      const int shift = std::countl_zero(fraction);
      return make(negative, detail::exponent_bias + 64 - bias - fraction_bits - shift,
                  fraction << shift);
    }
    return make(negative, static_cast<int>(exponent) - bias + detail::exponent_bias,
                detail::integer_bit | fraction << (63 - fraction_bits));
  }

  constexpr void quiet_on_load() {
    if (exponent() == detail::exponent_mask && (significand_ & ~detail::integer_bit) != 0 &&
        (significand_ & detail::quiet_bit) == 0) {
      detail::raise(invalid_flag);
      significand_ |= detail::quiet_bit;
    }
  }

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// The operand formats an instruction takes beside an extended value.
template <typename T>
concept StoredOperand = std::same_as<T, float> || std::same_as<T, double> ||
    std::same_as<T, std::int16_t> || std::same_as<T, int>;

namespace detail {
// The default NaN that an invalid operation gives.
constexpr Extended indefinite = Extended::from_bits(0xFFFF, 0xC000'0000'0000'0000);

// Zeros, normals and denormals: what the inline paths take; everything else is special.
constexpr bool is_number(Extended value) {
  return value.exponent() != exponent_mask &&
         ((value.significand() & integer_bit) != 0 || value.exponent() == 0);
}

// A denormal's exponent field is 0 but its scale is that of exponent 1.
constexpr int effective_exponent(Extended value) {
  return value.exponent() + (value.exponent() == 0 ? 1 : 0);
}

constexpr Extended make(bool negative, int exponent, std::uint64_t significand) {
  return Extended::from_bits(
      static_cast<std::uint16_t>((negative ? sign_bit : 0) | static_cast<unsigned>(exponent)),
      significand);
}

// Out of line: results outside the normal range, and operations on infinities, NaNs and
// unsupported formats.
Extended round_beyond_normal(bool negative, int exponent, Uint128 significand);
Extended add_special(Extended a, Extended b, bool subtract);
Extended multiply_special(Extended a, Extended b);
Extended divide_special(Extended a, Extended b);
float store_single_special(Extended value);
double store_double_special(Extended value);
std::int16_t to_coordinate_special(Extended value);

// Rounds significand * 2^(exponent - bias - 127) to nearest, ties to even; the significand's top
// bit is set.
constexpr Extended round_to_extended(bool negative, int exponent, Uint128 significand) {
  // Below the top exponent a carry out of the significand cannot overflow.
  if (exponent >= 1 && exponent < exponent_mask - 1) [[likely]] {
    auto high = high_half(significand);
    high += rounds_up(high, low_half(significand), 64) ? 1 : 0;
    if (high == 0) {
      return make(negative, exponent + 1, integer_bit);
    }
    return make(negative, exponent, high);
  }
  return round_beyond_normal(negative, exponent, significand);
}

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
  // smaller shifted out below those are folded into the lowest bit; beyond 127 places all are.
  const Uint128 aligned_larger = Uint128{larger} << 63;
  const int distance = std::min(larger_exponent - smaller_exponent, 127);
  const std::uint64_t shifted_out = distance > 63 ? ~std::uint64_t{0} >> (127 - distance) : 0;
  const Uint128 aligned_smaller =
      (Uint128{smaller} << 63) >> distance | ((smaller & shifted_out) != 0 ? 1 : 0);
  // Subtracted by adding the two's complement, again without a branch.
  const Uint128 negate = 0 - Uint128{larger_negative != smaller_negative};
  const Uint128 sum = aligned_larger + ((aligned_smaller ^ negate) - negate);
  if (sum == 0) {
    // An exact zero is positive unless both addends were negative.
    return make(larger_negative && smaller_negative, 0, 0);
  }
  const int shift = leading_zeros(sum);
  return round_to_extended(larger_negative, larger_exponent + 1 - shift, sum << shift);
}

constexpr Extended multiply_numbers(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  const Uint128 product = Uint128{a.significand()} * b.significand();
  if (product == 0) {
    return make(negative, 0, 0);
  }
  const int shift = leading_zeros(product);
  return round_to_extended(
      negative, effective_exponent(a) + effective_exponent(b) - exponent_bias + 1 - shift,
      product << shift);
}

// The divisor is not zero.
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
  const Uint128 scaled = Uint128{dividend} << (smaller ? 64 : 63);
  const std::uint64_t quotient = low_half(scaled / divisor);
  const std::uint64_t remainder = low_half(scaled - Uint128{quotient} * divisor);
  // The first bit beyond the quotient, and a sticky bit for whatever lies beyond that. No
  // quotient of two 64-bit significands lies exactly half way between two 64-bit ones.
  const bool half_or_more = remainder >= divisor - remainder;
  const std::uint64_t beyond = (half_or_more ? integer_bit : 0) | (remainder != 0 ? 1 : 0);
  const int exponent = effective_exponent(a) - dividend_shift - effective_exponent(b) +
                       divisor_shift + exponent_bias - (smaller ? 1 : 0);
  return round_to_extended(negative, exponent, Uint128{quotient} << 64 | beyond);
}

// An operand of another format, as an arithmetic instruction takes it from memory.
constexpr Extended operand(Extended value) {
  return value;
}
constexpr Extended operand(float value) {
  return Extended::widen(value);
}
constexpr Extended operand(double value) {
  return Extended::widen(value);
}
constexpr Extended operand(std::int16_t value) {
  return Extended{value};
}
constexpr Extended operand(int value) {
  return Extended{value};
}
}  // namespace detail

constexpr Extended operator+(Extended a, Extended b) {
  if (detail::is_number(a) && detail::is_number(b)) [[likely]] {
    return detail::add_numbers(a, b, false);
  }
  return detail::add_special(a, b, false);
}

constexpr Extended operator-(Extended a, Extended b) {
  if (detail::is_number(a) && detail::is_number(b)) [[likely]] {
    return detail::add_numbers(a, b, true);
  }
  return detail::add_special(a, b, true);
}

constexpr Extended operator*(Extended a, Extended b) {
  if (detail::is_number(a) && detail::is_number(b)) [[likely]] {
    return detail::multiply_numbers(a, b);
  }
  return detail::multiply_special(a, b);
}

constexpr Extended operator/(Extended a, Extended b) {
  if (detail::is_number(a) && detail::is_number(b) && b.significand() != 0) [[likely]] {
    return detail::divide_numbers(a, b);
  }
  return detail::divide_special(a, b);
}

// Changes the sign and nothing else, NaNs included, as fchs does.
constexpr Extended operator-(Extended value) {
  return Extended::from_bits(value.sign_exponent() ^ detail::sign_bit, value.significand());
}

template <StoredOperand T>
constexpr Extended operator+(Extended a, T b) {
  return a + detail::operand(b);
}
template <StoredOperand T>
constexpr Extended operator+(T a, Extended b) {
  return detail::operand(a) + b;
}
template <StoredOperand T>
constexpr Extended operator-(Extended a, T b) {
  return a - detail::operand(b);
}
template <StoredOperand T>
constexpr Extended operator-(T a, Extended b) {
  return detail::operand(a) - b;
}
template <StoredOperand T>
constexpr Extended operator*(Extended a, T b) {
  return a * detail::operand(b);
}
template <StoredOperand T>
constexpr Extended operator*(T a, Extended b) {
  return detail::operand(a) * b;
}
template <StoredOperand T>
constexpr Extended operator/(Extended a, T b) {
  return a / detail::operand(b);
}
template <StoredOperand T>
constexpr Extended operator/(T a, Extended b) {
  return detail::operand(a) / b;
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

// The value as a single-precision variable holds it (fst): rounded to nearest even, denormal
// or zero when tiny, infinity and overflow when too large, a NaN kept quiet with its top bits.
inline float store_single(Extended value) {
  // Normal singles, below the top exponent so that no carry can overflow.
  constexpr int lowest = detail::exponent_bias - 126;
  constexpr int highest = detail::exponent_bias + 126;
  const std::uint64_t significand = value.significand();
  if (value.exponent() >= lowest && value.exponent() <= highest &&
      (significand & detail::integer_bit) != 0) [[likely]] {
    const std::uint64_t kept = significand >> 40;
    const bool round_up = detail::rounds_up(kept, significand & 0xFF'FFFF'FFFF, 40);
    // The integer bit carries into the exponent field, and so does a rounding carry.
    const auto bits = static_cast<std::uint32_t>(
        (static_cast<std::uint64_t>(value.exponent() - detail::exponent_bias + 126) << 23) + kept +
        (round_up ? 1 : 0));
    return std::bit_cast<float>(bits | (value.negative() ? 0x8000'0000u : 0u));
  }
  return detail::store_single_special(value);
}

// The value as a double-precision variable holds it (fst), by the same rules.
inline double store_double(Extended value) {
  constexpr int lowest = detail::exponent_bias - 1022;
  constexpr int highest = detail::exponent_bias + 1022;
  const std::uint64_t significand = value.significand();
  if (value.exponent() >= lowest && value.exponent() <= highest &&
      (significand & detail::integer_bit) != 0) [[likely]] {
    const std::uint64_t kept = significand >> 11;
    const bool round_up = detail::rounds_up(kept, significand & 0x7FF, 11);
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(value.exponent() - detail::exponent_bias + 1022) << 52) + kept +
        (round_up ? 1 : 0);
    return std::bit_cast<double>(bits | (value.negative() ? std::uint64_t{1} << 63 : 0));
  }
  return detail::store_double_special(value);
}

// A screen coordinate (fisttp): truncation toward zero to a 64-bit integer, of which the low 16
// bits are read as a signed number. Infinities, NaNs, unsupported formats and magnitudes of
// 2^63 or more (but -2^63 itself) raise invalid and are counted; the unit then stores the
// integer indefinite, -2^63, whose low 16 bits make the coordinate 0.
inline std::int16_t to_coordinate(Extended value) {
  // Below 2^63, the denormals and zeros included, which truncate to 0.
  if (value.exponent() < detail::exponent_bias + 63 &&
      ((value.significand() & detail::integer_bit) != 0 || value.exponent() == 0)) [[likely]] {
    const int shift = detail::exponent_bias + 63 - value.exponent();
    const std::uint64_t whole = shift < 64 ? value.significand() >> shift : 0;
    const std::uint64_t stored = value.negative() ? 0 - whole : whole;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(stored));
  }
  return detail::to_coordinate_special(value);
}

struct CosineSine {
  Extended cosine;
  Extended sine;
};

// Cosine and sine of an angle in radians, within an ulp of the correctly rounded results, for
// every angle of magnitude up to 2^31. Beyond that both are 0 and a finite angle is counted as
// lost; an infinity or a NaN gives 0 and 0 and no count, for it came from a fault already
// raised. A signalling NaN or an unsupported format raises invalid, as the unit's comparison
// with the range would.
CosineSine cosine_sine(Extended angle);
// The same for angles held in the stored formats, whose range is told by their bits; a stored
// NaN is never loaded, so none raises invalid.
CosineSine cosine_sine(double angle);
CosineSine cosine_sine(float angle);

}  // namespace fpu::soft
