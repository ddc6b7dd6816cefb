// Stores and conversions out of the extended format: rounding to single and to double as fst
// does (to nearest, ties to even), and truncation to a 64-bit integer as fisttp does (toward
// zero). The paths of normal values are inline; the rest is out of line.
#pragma once

#include <cstdint>

#include "platform/services/fpu/bit_cast.h"
#include "platform/services/fpu/soft/extended.h"
#include "platform/services/fpu/soft/round_and_pack.h"

namespace fpu::soft {

float round_to_single_special(Extended value);
double round_to_double_special(Extended value);

// The significand's part kept by a store that drops its low `dropped_bits`, rounded to nearest
// even: just under half added to the dropped bits, and one more beside an odd kept part, carries
// into the kept part exactly when they round it up. The result may carry into the bit above.
template <int dropped_bits>
constexpr std::uint64_t rounded_part(std::uint64_t significand) {
  constexpr std::uint64_t dropped_mask = (std::uint64_t{1} << dropped_bits) - 1;
  const std::uint64_t kept = significand >> dropped_bits;
  const std::uint64_t nudged = (significand & dropped_mask) + (dropped_mask >> 1) + (kept & 1);
  return kept + (nudged >> dropped_bits);
}

// Rounded to nearest even; denormal or zero when tiny; infinity and overflow when too large; a
// NaN kept quiet with its top bits.
inline float round_to_single(Extended value) {
  // Normal singles, below the top exponent so that no carry can overflow.
  constexpr int lowest = exponent_bias - 126;
  constexpr int highest = exponent_bias + 126;
  const std::uint64_t significand = value.significand();
  if (static_cast<unsigned>(value.exponent() - lowest) <= highest - lowest &&
      (significand & integer_bit) != 0) [[likely]] {
    // The integer bit carries into the exponent field, and so does a rounding carry.
    const auto bits =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(value.exponent() - lowest) << 23) +
                                   rounded_part<40>(significand));
    return fpu::bit_cast<float>(bits | (value.negative() ? 0x8000'0000u : 0u));
  }
  return round_to_single_special(value);
}

// By the same rules.
inline double round_to_double(Extended value) {
  constexpr int lowest = exponent_bias - 1022;
  constexpr int highest = exponent_bias + 1022;
  const std::uint64_t significand = value.significand();
  if (static_cast<unsigned>(value.exponent() - lowest) <= highest - lowest &&
      (significand & integer_bit) != 0) [[likely]] {
    const std::uint64_t bits = (static_cast<std::uint64_t>(value.exponent() - lowest) << 52) +
                               rounded_part<11>(significand);
    return fpu::bit_cast<double>(bits | (value.negative() ? std::uint64_t{1} << 63 : 0));
  }
  return round_to_double_special(value);
}

struct Truncated {
  std::int64_t value;
  bool invalid;  // no 64-bit integer holds it: the value is then the integer indefinite, -2^63
};

Truncated truncate_to_int64_special(Extended value);

// Toward zero. Infinities, NaNs, unsupported formats and magnitudes of 2^63 or more (but -2^63
// itself) raise invalid.
inline Truncated truncate_to_int64(Extended value) {
  // Below 2^63, the denormals and zeros included, which truncate to 0.
  if (value.exponent() < exponent_bias + 63 &&
      ((value.significand() & integer_bit) != 0 || value.exponent() == 0)) [[likely]] {
    const int shift = exponent_bias + 63 - value.exponent();
    const std::uint64_t whole = shift < 64 ? value.significand() >> shift : 0;
    return Truncated{static_cast<std::int64_t>(value.negative() ? 0 - whole : whole), false};
  }
  return truncate_to_int64_special(value);
}

}  // namespace fpu::soft
