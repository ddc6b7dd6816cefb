// The two widths cosine and sine are evaluated at, and the products each takes: the full width
// with the products that keep 128 bits, the short one with those that keep 96, which cost half
// the 32 × 32-bit multiplies where a word is 32 bits.
#pragma once

#include <cstdint>

#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {

enum class Width { full, short_of_full };

// The top half of a product of fractions of 2^128.
template <Width width>
constexpr Uint128 multiply_fractions_at(Uint128 a, Uint128 b) {
  if constexpr (width == Width::full) {
    return multiply_fractions(a, b);
  } else {
    return multiply_fractions_short(a, b);
  }
}

// The top word of a 64 × 64-bit product.
template <Width width>
constexpr std::uint64_t multiply_high_at(std::uint64_t a, std::uint64_t b) {
  if constexpr (width == Width::full) {
    return multiply_high(a, b);
  } else {
    return multiply_high_short(a, b);
  }
}

}  // namespace fpu::soft
