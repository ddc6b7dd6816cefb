// The reduction of an angle by the nearest multiple of pi/2, with 2/pi to 192 bits: the quadrant,
// and the remainder within [-pi/4, pi/4] in 128-bit fixed point.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/services/fpu/soft/extended.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {

// A value held as its sign and significand * 2^(exponent - 127), the significand's top bit set,
// or zero when the significand is.
struct Scaled {
  bool negative = false;
  int exponent = 0;
  Uint128 significand = 0;
};

struct Reduced {
  unsigned quadrant;  // the nearest multiple of pi/2, modulo 4
  Scaled remainder;   // the angle less that multiple, within [-pi/4, pi/4]
};

// Reduces significand * 2^(exponent - 63), the significand's top bit set and the value at most
// 2^31, by the nearest multiple of pi/2.
Reduced reduce(std::uint64_t significand, int exponent);

struct Reduction {
  Reduced reduced;
  int square_shift;  // r² = the square of r's significand * 2^(-256 - square_shift)
};

// An angle of magnitude at most 2^31 whose significand is not zero.
inline Reduction reduction_of(Extended angle) {
  std::uint64_t significand = angle.significand();
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  const Reduced reduced = reduce(significand, effective_exponent(angle) - exponent_bias - shift);
  return Reduction{reduced, -2 * reduced.remainder.exponent - 2};
}

}  // namespace fpu::soft
