// What the soft model takes from the unit it models, the x87, beyond the format itself, as a
// software floating-point library keeps its target's specialisation apart: the classes of
// extended values as the unit sees them, its default NaN, which NaN an operation on NaNs and
// unsupported formats gives, and when looking at one raises invalid.
#pragma once

#include <optional>

#include "platform/services/fpu/soft/extended.h"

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

// The default NaN that an invalid operation gives.
constexpr Extended indefinite = Extended::from_bits(0xFFFF, 0xC000'0000'0000'0000);

// Raises invalid and gives the indefinite NaN.
Extended invalid_operation();

// The x87's NaN choice for an operation on a and b, or none when both are numbers or infinities.
// An unsupported format gives the indefinite NaN whatever the other operand is. Of two NaNs the
// one with the larger significand is taken (so a quiet one before a signalling one), of equal
// ones the positive; the NaN's own sign is kept, also as a subtrahend. A signalling NaN raises
// invalid and is given quiet.
std::optional<Extended> x87_nan_choice(Extended a, Extended b);

// An operand compared and not computed with: a signalling NaN or an unsupported format raises
// invalid, a quiet NaN nothing.
inline void compared(Extended value) {
  const Kind kind = kind_of(value);
  if (kind == Kind::signalling_nan || kind == Kind::unsupported) {
    set_flag(invalid_flag);
  }
}

}  // namespace fpu::soft
