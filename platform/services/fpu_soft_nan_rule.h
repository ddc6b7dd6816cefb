// The classes of extended values, and the x87's rule for the result of an operation on NaNs and
// unsupported formats, in one place.
#pragma once

#include <optional>

#include "platform/services/fpu_soft_extended.h"

namespace fpu::soft {

enum class Kind { number, infinity, quiet_nan, signalling_nan, unsupported };

constexpr Kind kind_of(Extended value) {
  if (value.exponent() == 0) {
    return Kind::number;  // zeros, denormals and pseudo-denormals
  }
  if ((value.significand() & integer_bit) == 0) {
    return Kind::unsupported;  // unnormals, pseudo-infinities and pseudo-NaNs
  }
  if (value.exponent() != exponent_mask) {
    return Kind::number;
  }
  if (value.significand() == integer_bit) {
    return Kind::infinity;
  }
  return (value.significand() & quiet_bit) != 0 ? Kind::quiet_nan : Kind::signalling_nan;
}

// Raises invalid and gives the indefinite NaN.
Extended invalid_operation();

// The x87's NaN choice for an operation on a and b, or none when both are numbers or infinities.
// An unsupported format gives the indefinite NaN whatever the other operand is. Of two NaNs the
// one with the larger significand is taken (so a quiet one before a signalling one), of equal
// ones the positive; the NaN's own sign is kept, also as a subtrahend. A signalling NaN raises
// invalid and is given quiet.
std::optional<Extended> x87_nan_choice(Extended a, Extended b);

}  // namespace fpu::soft
