// Rounding to nearest with ties to even, and packing the rounded significand into the extended
// format: the last step of every arithmetic operation.
#pragma once

#include <cstdint>

#include "platform/services/fpu/soft/extended.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {

// Whether the bits dropped below a kept part round it up, to nearest with ties to even. In
// bitwise logic, not in a branch, for the dropped bits are as good as random.
constexpr bool rounds_up(std::uint64_t kept, std::uint64_t dropped, int dropped_bits) {
  const std::uint64_t half = std::uint64_t{1} << (dropped_bits - 1);
  return (dropped > half) | ((dropped == half) & ((kept & 1) != 0));
}

// Out of line: results outside the normal range, which underflow gradually or overflow.
Extended round_and_pack_beyond_normal(bool negative, int exponent, Uint128 significand);

// Rounds significand * 2^(exponent - bias - 127) to nearest, ties to even, and packs it; the
// significand's top bit is set.
constexpr Extended round_and_pack(bool negative, int exponent, Uint128 significand) {
  // Below the top exponent a carry out of the significand cannot overflow.
  if (exponent >= 1 && exponent < exponent_mask - 1) [[likely]] {
    auto high = high_half(significand);
    high += rounds_up(high, low_half(significand), 64) ? 1 : 0;
    if (high == 0) {
      return make(negative, exponent + 1, integer_bit);
    }
    return make(negative, exponent, high);
  }
  return round_and_pack_beyond_normal(negative, exponent, significand);
}

}  // namespace fpu::soft
