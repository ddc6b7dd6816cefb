#include "platform/services/fpu/soft/cosine_sine/evaluations.h"

#include <bit>
#include <optional>

#include "platform/services/fpu/soft/cosine_sine/reduction.h"
#include "platform/services/fpu/soft/cosine_sine/series.h"
#include "platform/services/fpu/soft/cosine_sine/short_width.h"
#include "platform/services/fpu/soft/round_and_pack.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {
namespace {

using cosine_sine_series::Deficits;
using cosine_sine_series::series;

Scaled multiply(const Scaled& a, const Scaled& b) {
  const WideProduct wide = multiply_exactly(a.significand, b.significand);
  if ((wide.high >> 127) != 0) {
    return Scaled{a.negative != b.negative, a.exponent + b.exponent + 1, wide.high};
  }
  return Scaled{a.negative != b.negative, a.exponent + b.exponent,
                wide.high << 1 | wide.low >> 127};
}

// 1 - deficit, for a deficit below one half.
constexpr Scaled one_minus(Uint128 deficit) {
  if (deficit == 0) {
    return Scaled{false, 0, Uint128{1} << 127};
  }
  return Scaled{false, -1, 0 - deficit};
}

Extended rounded(const Scaled& value) {
  if (value.significand == 0) {
    return make(value.negative, 0, 0);
  }
  return round_and_pack(value.negative, value.exponent + exponent_bias, value.significand);
}

// A significand whose low word lies further than the margin from 0, from its half and from its
// whole rounds as any within the margin of it does: to the same bits, inexact alike. The short
// width's lie within evaluation_error of the true values, and the full width's within 2^32 (its
// remainder within 2^-125 of the true one, relatively, its series cut below 2^-100 and its
// products short by a few units of 2^-128). Where the two normalised the other way, the short
// width's lies within the margin of 0 or of the whole. One value in 2^12 lies within it.
constexpr Uint128 full_width_error = Uint128{1} << 32;
constexpr std::uint64_t rounding_margin = std::uint64_t{1} << 50;
static_assert(rounding_margin > cosine_sine_short::evaluation_error + full_width_error);

// Whether the low word lies further than the margin from 0, from its half and from its whole.
constexpr bool rounds_alike(Uint128 significand) {
  constexpr std::uint64_t below_half = (std::uint64_t{1} << 63) - 1;
  return ((low_half(significand) + rounding_margin) & below_half) > 2 * rounding_margin;
}

// A significand that rounds alike, rounded: to nearest, its low word's top bit, for it lies on no
// tie. value = significand * 2^(exponent - 127).
constexpr Extended rounded_away_from_ties(bool negative, int exponent, Uint128 significand) {
  const std::uint64_t high = high_half(significand) + (low_half(significand) >> 63);
  if (high == 0) {
    return make(negative, exponent + exponent_bias + 1, integer_bit);
  }
  return make(negative, exponent + exponent_bias, high);
}

constexpr Extended negated_if(Extended value, bool negate) {
  return Extended::from_bits(value.sign_exponent() ^ (negate ? sign_bit : 0), value.significand());
}

// The quadrant's cosine and sine from those of the remainder, rounded: rounding to nearest is
// the same either side of zero, so the signs are set after it.
Model::CosineSine placed(unsigned quadrant, Extended sine_of_r, Extended cosine_of_r,
                         bool angle_negative) {
  const bool odd = (quadrant & 1) != 0;
  const bool sine_negated = (quadrant >= 2) != angle_negative;
  const bool cosine_negated = quadrant == 1 || quadrant == 2;
  return Model::CosineSine{negated_if(odd ? sine_of_r : cosine_of_r, cosine_negated),
                           negated_if(odd ? cosine_of_r : sine_of_r, sine_negated)};
}

}  // namespace

Model::CosineSine cosine_sine_full_width(Extended angle) {
  if (angle.significand() == 0) {
    return Model::CosineSine{Extended{1}, angle};
  }
  const Reduction reduction = reduction_of(angle);
  const Scaled& r = reduction.reduced.remainder;
  Uint128 square = 0;  // r² as a fraction of 2^128
  if (r.significand != 0 && reduction.square_shift < 128) {
    square =
        shift_right(multiply_exactly(r.significand, r.significand).high, reduction.square_shift);
  }
  const Deficits deficits = series(square);
  const Scaled sine_of_r = r.significand == 0 ? r : multiply(r, one_minus(deficits.sine));
  return placed(reduction.reduced.quadrant, rounded(sine_of_r), rounded(one_minus(deficits.cosine)),
                angle.negative());
}

std::optional<Model::CosineSine> cosine_sine_short_width(Extended angle) {
  const std::uint64_t significand = angle.significand();
  const int exponent = angle.exponent() - exponent_bias;  // |angle| = significand 2^(exponent - 63)
  if ((significand >> 63) == 0 || exponent < cosine_sine_short::lowest_exponent) {
    return std::nullopt;
  }
  const auto [quadrant, remainder_negative, of_r] =
      cosine_sine_short::evaluate(significand, exponent);
  // Its high word is not zero where it counts no more than most_leading_zeros.
  const int sine_zeros = std::countl_zero(high_half(of_r.sine));
  if (sine_zeros > cosine_sine_short::most_leading_zeros || (high_half(of_r.cosine) >> 63) == 0) {
    return std::nullopt;
  }
  const Uint128 sine = from_halves(
      high_half(of_r.sine) << sine_zeros | low_half(of_r.sine) >> 1 >> (63 - sine_zeros),
      low_half(of_r.sine) << sine_zeros);
  if (!rounds_alike(sine) || !rounds_alike(of_r.cosine)) {
    return std::nullopt;
  }
  const Extended sine_of_r = rounded_away_from_ties(remainder_negative, -1 - sine_zeros, sine);
  const Extended cosine_of_r = rounded_away_from_ties(false, -1, of_r.cosine);
  return placed(quadrant, sine_of_r, cosine_of_r, angle.negative());
}

}  // namespace fpu::soft
