// Cosine and sine in extended precision, within an ulp of the correctly rounded results, for
// every angle of magnitude up to 2^31: the angle reduced by the nearest multiple of pi/2 with
// 2/pi to 192 bits, then Taylor series in 128-bit fixed point. Where a word is 32 bits the series
// are first evaluated to 96 bits, and to 128 only when that cannot tell how the result rounds.
#include "platform/services/fpu_soft_cosine_sine.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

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

// The short width's products: of 96-bit fractions, the top three 32-bit limbs of each operand,
// keeping the six partial products that reach the result's units. The four of the next place
// and all below are left out: the result lies below the true one by less than 2^34 + 4 units.
constexpr Uint128 multiply_fractions_short(Uint128 a, Uint128 b) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t a3 = high_half(a) >> 32;
  const std::uint64_t a2 = high_half(a) & low_32;
  const std::uint64_t a1 = low_half(a) >> 32;
  const std::uint64_t b3 = high_half(b) >> 32;
  const std::uint64_t b2 = high_half(b) & low_32;
  const std::uint64_t b1 = low_half(b) >> 32;
  const Uint128 middle = Uint128{a3 * b2} + a2 * b3;
  const Uint128 bottom = Uint128{a3 * b1} + a2 * b2 + a1 * b3;
  return from_halves(a3 * b3, 0) + (middle << 32) + bottom;
}

// The top word of a 64 × 64-bit product without the low × low partial product: below the true
// one by less than 3.
constexpr std::uint64_t multiply_high_short(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_high = b >> 32;
  return a_high * b_high + ((a_high * (b & low_32)) >> 32) + (((a & low_32) * b_high) >> 32);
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

// The evaluations' widths.
enum class Width { full, short_of_full };

// Reduces significand * 2^(exponent - 63), the significand's top bit set and the value at most
// 2^31, by the nearest multiple of pi/2. At short width the remainder's significand lies below
// the full width's by less than 2 (2^34 + 5) + 1, or it is normalised the other way.
template <Width width>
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
  if constexpr (width == Width::short_of_full) {
    const Uint128 radians = multiply_fractions_short(fraction, half_pi);
    if ((radians >> 127) != 0) {
      return Reduced{quadrant, Scaled{upper_half, -shift, radians}};
    }
    return Reduced{quadrant, Scaled{upper_half, -shift - 1, radians << 1}};
  }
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

}  // namespace

namespace cosine_sine_series {

using namespace cosine_sine_constants;

// Both series for r² a fraction of 2^128, side by side so that their chains of multiplications
// overlap: 1 - r²c₁ + r⁴c₂ - ... as the amount by which it falls short of 1.
Deficits full_width(Uint128 square) {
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

// With the short products. Against the full width's:
// each step's product differs from the full one by less than 2^34 + 8 units of 2^-128, and a
// difference already made is multiplied by r² < 1, so the eight steps of the cosine's head
// (seven of the sine's) differ by less than 2^37 + 64; the tail's five steps by less than 20 of
// its units, below 2^29 once in the head's. In all, for the same square, the deficits differ by
// less than short_width_difference; a square that differs moves them by less than its
// difference, for they grow at most half as fast as r².
Deficits short_width(Uint128 square) {
  const auto square_high = high_half(square);
  std::uint64_t sine_low = sine_tail[tail_terms - 1];
  std::uint64_t cosine_low = cosine_tail[tail_terms - 1];
  for (int n = tail_terms - 1; n-- > 0;) {
    sine_low = sine_tail[n] - multiply_high_short(square_high, sine_low);
    cosine_low = cosine_tail[n] - multiply_high_short(square_high, cosine_low);
  }
  Uint128 sine = Uint128{sine_low} << (128 - sine_tail_scale);
  Uint128 cosine =
      cosine_head[head_terms] -
      multiply_fractions_short(square, Uint128{cosine_low} << (128 - cosine_tail_scale));
  for (int n = head_terms; n-- > 0;) {
    sine = sine_head[n] - multiply_fractions_short(square, sine);
    cosine = cosine_head[n] - multiply_fractions_short(square, cosine);
  }
  return Deficits{multiply_fractions_short(square, sine), multiply_fractions_short(square, cosine)};
}

}  // namespace cosine_sine_series

namespace {

using cosine_sine_series::Deficits;

// How far the short width's significands may lie from the full width's. Its remainder is short by
// less than reduction_shortfall (relatively, 2^-91.9), so its square by less than 2^35.4 for
// that and 2^34 + 6 for its own product: the square's difference, which moves each deficit by
// less than itself, on top of the series' own. The cosine's significand differs by its deficit's
// difference; the sine's by that, the remainder's and the product's shortfalls, doubled when
// normalising. A significand whose low word lies further than the margin from 0, from its half
// and from its whole rounds as the full width's does, to the same bits with the same
// inexactness; where the two normalised the other way, it lies within the margin of 0 or of the
// whole.
constexpr Uint128 short_product_shortfall = (Uint128{1} << 34) + 5;
constexpr Uint128 reduction_shortfall = 2 * short_product_shortfall + 1;
constexpr Uint128 square_difference = Uint128{1} << 36;
constexpr Uint128 deficit_difference =
    cosine_sine_series::short_width_difference + square_difference;
constexpr std::uint64_t rounding_margin = std::uint64_t{1} << 40;
static_assert(rounding_margin >
              2 * (deficit_difference + short_product_shortfall + reduction_shortfall) + 2);

constexpr bool rounds_alike(Uint128 significand) {
  const std::uint64_t low = low_half(significand);
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  const std::uint64_t from_half = low >= half ? low - half : half - low;
  return low > rounding_margin && low < 0 - rounding_margin && from_half > rounding_margin;
}

struct Reduction {
  Reduced reduced;
  int square_shift;  // r² = the square of r's significand * 2^(-256 - square_shift)
};

// The angle's significand is not zero.
template <Width width>
Reduction reduction_of(Extended angle) {
  std::uint64_t significand = angle.significand();
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  const Reduced reduced =
      reduce<width>(significand, effective_exponent(angle) - exponent_bias - shift);
  return Reduction{reduced, -2 * reduced.remainder.exponent - 2};
}

// The quadrant's cosine and sine from those of the remainder, rounded.
Model::CosineSine placed(unsigned quadrant, const Scaled& sine_of_r, const Scaled& cosine_of_r,
                         bool angle_negative) {
  Scaled sine;
  Scaled cosine;
  switch (quadrant) {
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
  sine.negative = sine.negative != angle_negative;
  return Model::CosineSine{rounded(cosine), rounded(sine)};
}

Model::CosineSine at_full_width(Extended angle) {
  if (angle.significand() == 0) {
    return Model::CosineSine{Extended{1}, angle};
  }
  const Reduction reduction = reduction_of<Width::full>(angle);
  const Scaled& r = reduction.reduced.remainder;
  Uint128 square = 0;  // r² as a fraction of 2^128
  if (r.significand != 0 && reduction.square_shift < 128) {
    square =
        shift_right(multiply_exactly(r.significand, r.significand).high, reduction.square_shift);
  }
  const Deficits deficits = cosine_sine_series::full_width(square);
  const Scaled sine_of_r = r.significand == 0 ? r : multiply(r, one_minus(deficits.sine));
  return placed(reduction.reduced.quadrant, sine_of_r, one_minus(deficits.cosine),
                angle.negative());
}

std::optional<Model::CosineSine> at_short_width(Extended angle) {
  if (angle.significand() == 0) {
    return std::nullopt;
  }
  const Reduction reduction = reduction_of<Width::short_of_full>(angle);
  const Scaled& r = reduction.reduced.remainder;
  if (r.significand == 0 || reduction.square_shift >= 128) {
    return std::nullopt;
  }
  const Uint128 square =
      shift_right(multiply_fractions_short(r.significand, r.significand), reduction.square_shift);
  const Deficits deficits = cosine_sine_series::short_width(square);
  // Deficits this small may be zero at full width, which one_minus treats apart.
  if (deficits.sine <= deficit_difference || deficits.cosine <= deficit_difference) {
    return std::nullopt;
  }
  const Uint128 factor = 0 - deficits.sine;  // 1 - deficit, as one_minus has it
  const Uint128 product = multiply_fractions_short(r.significand, factor);
  const Scaled sine_of_r = (product >> 127) != 0 ? Scaled{r.negative, r.exponent, product}
                                                 : Scaled{r.negative, r.exponent - 1, product << 1};
  const Scaled cosine_of_r = one_minus(deficits.cosine);
  if (!rounds_alike(sine_of_r.significand) || !rounds_alike(cosine_of_r.significand)) {
    return std::nullopt;
  }
  return placed(reduction.reduced.quadrant, sine_of_r, cosine_of_r, angle.negative());
}

Model::CosineSine cosine_sine_within_range(Extended angle) {
  if constexpr (wide_by_halves) {
    if (const auto short_width = at_short_width(angle)) [[likely]] {
      return *short_width;
    }
  }
  return at_full_width(angle);
}

}  // namespace

Model::CosineSine cosine_sine_full_width(Extended angle) {
  return at_full_width(angle);
}

std::optional<Model::CosineSine> cosine_sine_short_width(Extended angle) {
  return at_short_width(angle);
}

Model::CosineSine Model::cosine_sine(Extended angle) {
  const AngleRange range = angle_range(angle.sign_exponent(), angle.significand());
  if (!range.beyond) {
    return cosine_sine_within_range(angle);
  }
  status.lost_angles += range.lost ? 1 : 0;
  // As the unit's comparison with the range would.
  const Kind kind = kind_of(angle);
  if (kind == Kind::signalling_nan || kind == Kind::unsupported) {
    set_flag(invalid_flag);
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
