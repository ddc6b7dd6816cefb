#include "platform/services/fpu/soft/cosine_sine/reduction.h"

#include <array>
#include <cstdint>

#include "platform/services/fpu/soft/cosine_sine/constants.h"

namespace fpu::soft {

using namespace cosine_sine_constants;

Reduced reduce(std::uint64_t significand, int exponent) {
  if (exponent < -1 || (exponent == -1 && significand <= quarter_pi_significand)) {
    return Reduced{0, Scaled{false, exponent, from_halves(significand, 0)}};
  }
  // The angle in quarter turns, with 256 bits below the binary point once shifted.
  const Uint128 low = product(significand, two_over_pi[2]);
  const Uint128 middle = product(significand, two_over_pi[1]);
  const Uint128 high = product(significand, two_over_pi[0]);
  std::array<std::uint64_t, 4> words{};  // the most significant first
  words[3] = low_half(low);
  Uint128 carry = Uint128{high_half(low)} + low_half(middle);
  words[2] = low_half(carry);
  carry = Uint128{high_half(carry)} + high_half(middle) + low_half(high);
  words[1] = low_half(carry);
  carry = Uint128{high_half(carry)} + high_half(high);
  words[0] = low_half(carry);
  const int integer_bits = exponent + 1;  // from 0 to 32
  std::uint64_t whole = 0;
  if (integer_bits > 0) {
    whole = words[0] >> (64 - integer_bits);
    for (int i = 0; i < 3; ++i) {
      words[i] = words[i] << integer_bits | words[i + 1] >> (64 - integer_bits);
    }
    words[3] <<= integer_bits;
  }
  // To the nearest quarter turn: from the upper half of one, the remainder is 1 - fraction.
  const bool upper_half = (words[0] >> 63) != 0;
  const unsigned quadrant = static_cast<unsigned>(whole + (upper_half ? 1 : 0)) & 3;
  if (upper_half) {
    unsigned carry_in = 1;
    for (int i = 3; i >= 0; --i) {
      words[i] = ~words[i] + carry_in;
      carry_in = carry_in != 0 && words[i] == 0 ? 1 : 0;
    }
  }
  const Uint128 top = from_halves(words[0], words[1]);
  const Uint128 bottom = from_halves(words[2], words[3]);
  int shift = 0;
  Uint128 fraction = 0;
  if (top != 0) {
    shift = leading_zeros(top);
    fraction = shift == 0 ? top : shift_left(top, shift) | shift_right(bottom, 128 - shift);
  } else if (bottom != 0) {
    shift = 128 + leading_zeros(bottom);
    fraction = shift_left(bottom, shift - 128);
  } else {
    return Reduced{quadrant, Scaled{}};  // no angle of this format lies on a multiple
  }
  // The fraction of a quarter turn, fraction * 2^(-128 - shift), in radians: the top half of its
  // exact product with pi/2.
  const WideProduct exact = multiply_exactly(fraction, half_pi);
  if ((exact.high >> 127) == 0) {
    return Reduced{quadrant, Scaled{upper_half, -shift - 1, exact.high << 1 | exact.low >> 127}};
  }
  return Reduced{quadrant, Scaled{upper_half, -shift, exact.high}};
}

}  // namespace fpu::soft
