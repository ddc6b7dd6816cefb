#include "platform/services/fpu/soft/round_and_pack.h"

namespace fpu::soft {

Extended round_and_pack_beyond_normal(bool negative, int exponent, Uint128 significand) {
  if (exponent >= exponent_mask) {
    set_flag(overflow_flag);
    return infinity(negative);
  }
  int field = exponent;
  if (exponent < 1) {
    // Gradual underflow: the denormal nearest to the value, or zero.
    significand = shift_right_jam(significand, 1 - exponent);
    field = 0;
  }
  std::uint64_t high = high_half(significand);
  high += rounds_up(high, low_half(significand), 64) ? 1 : 0;
  if (field != 0 && high == 0) {
    // The carry out of a full significand.
    high = integer_bit;
    ++field;
  } else if (field == 0 && (high & integer_bit) != 0) {
    field = 1;  // a denormal rounded up to the smallest normal
  }
  if (field >= exponent_mask) {
    set_flag(overflow_flag);
    return infinity(negative);
  }
  return make(negative, field, high);
}

}  // namespace fpu::soft
