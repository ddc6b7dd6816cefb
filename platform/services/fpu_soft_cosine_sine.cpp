// Cosine and sine in extended precision, within an ulp of the correctly rounded results, for
// every angle of magnitude up to 2^31: the angle reduced by the nearest multiple of pi/2 with
// 2/pi to 192 bits, then Taylor series in 128-bit fixed point.
#include <array>
#include <bit>
#include <cstdint>

#include "platform/services/fpu_soft.h"
#include "platform/services/fpu_soft_cosine_sine_constants.h"
#include "platform/services/fpu_soft_nan_rule.h"

namespace fpu::soft {
namespace {

using namespace cosine_sine_constants;

// A value held as its sign and significand * 2^(exponent - 127), the significand's top bit set,
// or zero when the significand is.
struct Scaled {
  bool negative = false;
  int exponent = 0;
  Uint128 significand = 0;
};

struct WideProduct {
  Uint128 high;
  Uint128 low;
};

constexpr WideProduct multiply_exactly(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  const Uint128 low_low = product(a_low, b_low);
  const Uint128 low_high = product(a_low, b_high);
  const Uint128 high_low = product(a_high, b_low);
  const Uint128 middle = Uint128{high_half(low_low)} + low_half(low_high) + low_half(high_low);
  return WideProduct{
      product(a_high, b_high) + high_half(low_high) + high_half(high_low) + high_half(middle),
      middle << 64 | low_half(low_low)};
}

// The top half of a product of fractions, short by less than three units in its last place: the
// series below keep 128 bits where the result needs 64.
constexpr Uint128 multiply_fractions(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  return product(a_high, b_high) + high_half(product(a_high, b_low)) +
         high_half(product(a_low, b_high));
}

Scaled multiply(const Scaled& a, const Scaled& b) {
  const WideProduct wide = multiply_exactly(a.significand, b.significand);
  if ((wide.high >> 127) != 0) {
    return Scaled{a.negative != b.negative, a.exponent + b.exponent + 1, wide.high};
  }
  return Scaled{a.negative != b.negative, a.exponent + b.exponent,
                wide.high << 1 | wide.low >> 127};
}

constexpr std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b) {
  return high_half(product(a, b));
}

struct Deficits {
  Uint128 sine;    // 1 - sin(r)/r
  Uint128 cosine;  // 1 - cos(r)
};

// Both series for r² a fraction of 2^128, side by side so that their chains of multiplications
// overlap: 1 - r²c₁ + r⁴c₂ - ... as the amount by which it falls short of 1.
Deficits series_deficits(Uint128 square) {
  const auto square_high = high_half(square);
  std::uint64_t sine_low = sine_tail[tail_terms - 1];
  std::uint64_t cosine_low = cosine_tail[tail_terms - 1];
  for (int n = tail_terms - 1; n-- > 0;) {
    sine_low = sine_tail[n] - multiply_high(square_high, sine_low);
    cosine_low = cosine_tail[n] - multiply_high(square_high, cosine_low);
  }
  Uint128 sine = Uint128{sine_low} << (128 - sine_tail_scale);
  Uint128 cosine = cosine_head[head_terms] -
                   multiply_fractions(square, Uint128{cosine_low} << (128 - cosine_tail_scale));
  for (int n = head_terms; n-- > 0;) {
    sine = sine_head[n] - multiply_fractions(square, sine);
    cosine = cosine_head[n] - multiply_fractions(square, cosine);
  }
  return Deficits{multiply_fractions(square, sine), multiply_fractions(square, cosine)};
}

// 1 - deficit, for a deficit below one half.
constexpr Scaled one_minus(Uint128 deficit) {
  if (deficit == 0) {
    return Scaled{false, 0, Uint128{1} << 127};
  }
  return Scaled{false, -1, 0 - deficit};
}

struct Reduced {
  unsigned quadrant;  // the nearest multiple of pi/2, modulo 4
  Scaled remainder;   // the angle less that multiple, within [-pi/4, pi/4]
};

// Reduces significand * 2^(exponent - 63), the significand's top bit set and the value at most
// 2^31, by the nearest multiple of pi/2.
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
  // The fraction of a quarter turn, fraction * 2^(-128 - shift), in radians.
  const WideProduct radians = multiply_exactly(fraction, half_pi);
  if ((radians.high >> 127) != 0) {
    return Reduced{quadrant, Scaled{upper_half, -shift, radians.high}};
  }
  return Reduced{quadrant, Scaled{upper_half, -shift - 1, radians.high << 1 | radians.low >> 127}};
}

Extended rounded(const Scaled& value) {
  if (value.significand == 0) {
    return make(value.negative, 0, 0);
  }
  return round_and_pack(value.negative, value.exponent + exponent_bias, value.significand);
}

Scaled negated(Scaled value) {
  value.negative = !value.negative;
  return value;
}

// A number of magnitude at most 2^31.
Model::CosineSine cosine_sine_within_range(Extended angle) {
  std::uint64_t significand = angle.significand();
  if (significand == 0) {
    return Model::CosineSine{Extended{1}, angle};
  }
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  const Reduced reduced = reduce(significand, effective_exponent(angle) - exponent_bias - shift);
  const Scaled& r = reduced.remainder;
  Uint128 square = 0;  // r² as a fraction of 2^128
  const int square_shift = -2 * r.exponent - 2;
  if (r.significand != 0 && square_shift < 128) {
    square = shift_right(multiply_exactly(r.significand, r.significand).high, square_shift);
  }
  const Deficits deficits = series_deficits(square);
  const Scaled sine_of_r = r.significand == 0 ? r : multiply(r, one_minus(deficits.sine));
  const Scaled cosine_of_r = one_minus(deficits.cosine);
  Scaled sine;
  Scaled cosine;
  switch (reduced.quadrant) {
    case 0:
      sine = sine_of_r;
      cosine = cosine_of_r;
      break;
    case 1:
      sine = cosine_of_r;
      cosine = negated(sine_of_r);
      break;
    case 2:
      sine = negated(sine_of_r);
      cosine = negated(cosine_of_r);
      break;
    default:
      sine = negated(cosine_of_r);
      cosine = sine_of_r;
      break;
  }
  sine.negative = sine.negative != angle.negative();
  return Model::CosineSine{rounded(cosine), rounded(sine)};
}

}  // namespace

Model::CosineSine Model::cosine_sine(Extended angle) {
  const AngleRange range = angle_range(angle.sign_exponent(), angle.significand());
  if (!range.beyond) {
    return cosine_sine_within_range(angle);
  }
  status.lost_angles += range.lost ? 1 : 0;
  // As the unit's comparison with the range would.
  const Kind kind = kind_of(angle);
  if (kind == Kind::signalling_nan || kind == Kind::unsupported) {
    raise(invalid_flag);
  }
  return CosineSine{};
}

// A stored NaN is never loaded, so none raises invalid.
Model::CosineSine Model::cosine_sine(double angle) {
  const AngleRange range = angle_range(angle);
  if (!range.beyond) {
    return cosine_sine_within_range(Extended::widen(angle));
  }
  status.lost_angles += range.lost ? 1 : 0;
  return CosineSine{};
}

Model::CosineSine Model::cosine_sine(float angle) {
  const AngleRange range = angle_range(angle);
  if (!range.beyond) {
    return cosine_sine_within_range(Extended::widen(angle));
  }
  status.lost_angles += range.lost ? 1 : 0;
  return CosineSine{};
}

}  // namespace fpu::soft
