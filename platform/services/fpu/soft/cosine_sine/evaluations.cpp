#include "platform/services/fpu/soft/cosine_sine/evaluations.h"

#include <optional>

#include "platform/services/fpu/soft/cosine_sine/reduction.h"
#include "platform/services/fpu/soft/cosine_sine/series.h"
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

Scaled negated(Scaled value) {
  value.negative = !value.negative;
  return value;
}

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

}  // namespace

Model::CosineSine cosine_sine_full_width(Extended angle) {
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
  const Deficits deficits = series<Width::full>(square);
  const Scaled sine_of_r = r.significand == 0 ? r : multiply(r, one_minus(deficits.sine));
  return placed(reduction.reduced.quadrant, sine_of_r, one_minus(deficits.cosine),
                angle.negative());
}

std::optional<Model::CosineSine> cosine_sine_short_width(Extended angle) {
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
  const Deficits deficits = series<Width::short_of_full>(square);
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

}  // namespace fpu::soft
