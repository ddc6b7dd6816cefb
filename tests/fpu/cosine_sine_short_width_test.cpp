// The short-width cosine and sine against the full width, bit for bit: wherever the short one
// gives a result it must be the full one's, and it must give one for all but a sliver of the
// angles the plot meets, or the model gains nothing by trying it first. And the steps its
// vouching rests on against MPFR: the table, the tails of its series, and every evaluation it
// would vouch for, within the bound the error analysis gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/fpu/soft/cosine_sine/evaluations.h"
#include "platform/services/fpu/soft/cosine_sine/short_width.h"
#include "platform/services/fpu/soft/cosine_sine/table.h"
#include "tests/fpu/mpfr_referee.h"

namespace {

using fpu::soft::Extended;

constexpr int bias = 16383;
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;

std::string text(Extended value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04x:%016llx", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()));
  return buffer;
}

// Counts the angles the short width vouched for; fails at the first one where it disagrees, and
// when it vouched for none, which would compare nothing.
class Comparison {
 public:
  Comparison() = default;
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;
  ~Comparison() { EXPECT_GT(vouched_, 0) << "of " << angles_ << " angles, none compared"; }

  bool check(Extended angle) {
    ++angles_;
    const auto short_width = fpu::soft::cosine_sine_short_width(angle);
    if (!short_width) {
      return true;
    }
    ++vouched_;
    const auto full_width = fpu::soft::cosine_sine_full_width(angle);
    const bool same = short_width->cosine.sign_exponent() == full_width.cosine.sign_exponent() &&
                      short_width->cosine.significand() == full_width.cosine.significand() &&
                      short_width->sine.sign_exponent() == full_width.sine.sign_exponent() &&
                      short_width->sine.significand() == full_width.sine.significand();
    EXPECT_TRUE(same) << "angle " << text(angle) << ": cosine " << text(short_width->cosine)
                      << " against " << text(full_width.cosine) << ", sine "
                      << text(short_width->sine) << " against " << text(full_width.sine);
    return same;
  }
  long angles() const { return angles_; }
  long declined() const { return angles_ - vouched_; }

 private:
  long angles_ = 0;
  long vouched_ = 0;
};

Extended with_binade(bool negative, int binade, std::uint64_t significand) {
  return Extended::from_bits((negative ? 0x8000 : 0) | static_cast<std::uint16_t>(bias + binade),
                             integer_bit | significand);
}

// Random significands in binades from lowest to top - 1, of either sign.
void compare_random(Comparison& comparison, std::uint64_t seed, int lowest, int top, long count) {
  std::mt19937_64 engine(seed);
  std::uniform_int_distribution<int> binades(lowest, top - 1);
  for (long n = 0; n < count; ++n) {
    const std::uint64_t bits = engine();
    if (!comparison.check(with_binade((bits & 1) != 0, binades(engine), engine() >> 1))) {
      return;
    }
  }
}

TEST(CosineSineShortWidth, AgreesWithTheFullWidthOnRandomAngles) {
  Comparison comparison;
  compare_random(comparison, 0x5407'0001, -1, 1, 2'000'000);   // about a quarter turn
  compare_random(comparison, 0x5407'0002, 1, 12, 2'000'000);   // the plot's angles
  compare_random(comparison, 0x5407'0003, 12, 31, 1'000'000);  // up to the range's end
  // Declining costs a second evaluation: about one angle in 1600, for values whose low word lies
  // within the margin (one in 2^12 of each) and remainders below 2^-13.
  EXPECT_LT(comparison.declined(), comparison.angles() / 1'000);
}

// Small angles, down to those it declines as a whole, below 2^-13.
TEST(CosineSineShortWidth, AgreesWithTheFullWidthOnSmallAngles) {
  Comparison comparison;
  compare_random(comparison, 0x5407'0004, -40, -1, 1'000'000);
  Comparison above_the_smallest;
  compare_random(above_the_smallest, 0x5407'0006, -13, -1, 1'000'000);
  EXPECT_LT(above_the_smallest.declined(), above_the_smallest.angles() / 1'000);
}

// Angles a few units from multiples of pi/4, where the remainder is smallest or the sine and
// cosine trade places, and from the quarter turn's own bounds.
TEST(CosineSineShortWidth, AgreesWithTheFullWidthNearMultiplesOfAnEighthTurn) {
  Comparison comparison;
  for (int multiple = 1; multiple <= 4000; ++multiple) {
    const Extended near = Extended{multiple} * Extended{0.78539816339744830962};
    for (int step = -64; step <= 64; ++step) {
      const Extended angle =
          Extended::from_bits(near.sign_exponent(), near.significand() + step * 977);
      if (!comparison.check(angle) || !comparison.check(-angle)) {
        return;
      }
    }
  }
}

// Angles whose remainder lies a few units either side of each point of the table, for the first
// multiples of pi/2 and for some of the largest, where the remainder carries k's error of pi/2.
TEST(CosineSineShortWidth, AgreesWithTheFullWidthAtTheTablesPoints) {
  Comparison comparison;
  for (const double multiple : {0.0, 1.0, 2.0, 3.0, 1000.0, 1048576.0, 1367130550.0}) {
    for (int point = 1; point <= 12; ++point) {
      for (const int side : {-1, 1}) {
        const Extended near =
            Extended{multiple} * Extended{1.57079632679489661923} + Extended{side * point / 16.0};
        for (int step = -64; step <= 64; ++step) {
          const Extended angle =
              Extended::from_bits(near.sign_exponent(), near.significand() + step * 4099);
          if (!comparison.check(angle) || !comparison.check(-angle)) {
            return;
          }
        }
      }
    }
  }
}

// The top of the range: 2^31 itself, random angles just below it, and odd multiples of pi/4
// there, where k may be the nearest multiple's neighbour.
TEST(CosineSineShortWidth, AgreesWithTheFullWidthOnTheLargestAngles) {
  Comparison comparison;
  comparison.check(with_binade(false, 31, 0));
  comparison.check(with_binade(true, 31, 0));
  compare_random(comparison, 0x5407'0007, 30, 31, 200'000);
  for (std::int64_t multiple = 2'734'261'101; multiple > 2'734'200'000; multiple -= 2 * 997) {
    const Extended near =
        Extended{static_cast<double>(multiple)} * Extended{0.78539816339744830962};
    for (int step = -8; step <= 8; ++step) {
      if (!comparison.check(Extended::from_bits(near.sign_exponent(), near.significand() + step))) {
        return;
      }
    }
  }
}

// The plotter's own angles: steps of a float and of a double, as a long plot takes them.
TEST(CosineSineShortWidth, AgreesWithTheFullWidthOnThePlotsAngles) {
  Comparison comparison;
  float centre_angle = 0.0f;
  double roll_angle = 0.0;
  for (int dot = 0; dot < 1'000'000; ++dot) {
    centre_angle += 0.0628318f;
    roll_angle += 0.0628318 * 0.69;
    if (!comparison.check(Extended::widen(centre_angle)) ||
        !comparison.check(Extended::widen(roll_angle))) {
      return;
    }
  }
  EXPECT_LT(comparison.declined(), comparison.angles() / 1'000);
  std::printf("declined %ld of the plot's %ld angles\n", comparison.declined(),
              comparison.angles());
}

// Where the series' deficits are too small to tell from zero, or the angle is zero, it declines
// rather than guess: the full width treats those apart.
TEST(CosineSineShortWidth, DeclinesTinyAnglesAndZero) {
  for (const int binade : {-16382, -1000, -100, -64, -50}) {
    EXPECT_FALSE(fpu::soft::cosine_sine_short_width(with_binade(false, binade, 0x1234'5678)))
        << "binade " << binade;
  }
  EXPECT_FALSE(fpu::soft::cosine_sine_short_width(Extended{}));
  EXPECT_FALSE(fpu::soft::cosine_sine_short_width(-Extended{}));
  EXPECT_TRUE(fpu::soft::cosine_sine_short_width(Extended{0.5}));
}

}  // namespace

namespace {

using fpu::soft::Uint128;
using mpfr_referee::Number;
namespace short_width = fpu::soft::cosine_sine_short;
namespace table = fpu::soft::cosine_sine_table;

constexpr mpfr_prec_t precision = 320;

void set_fraction(mpfr_ptr target, Uint128 value, int scale) {
  mpfr_referee::Integer integer;
  const std::uint64_t words[2] = {fpu::soft::high_half(value), fpu::soft::low_half(value)};
  mpz_import(integer.get(), 2, 1, sizeof words[0], 0, 0, words);
  mpfr_set_z_2exp(target, integer.get(), -scale, MPFR_RNDN);
}

// |fraction 2^-scale - exact| in units of 2^-unit, as a double: exact enough to compare bounds.
double distance_in_units(Uint128 fraction, int scale, mpfr_srcptr exact, int unit) {
  Number difference(precision);
  set_fraction(difference.get(), fraction, scale);
  mpfr_sub(difference.get(), difference.get(), exact, MPFR_RNDN);
  mpfr_abs(difference.get(), difference.get(), MPFR_RNDN);
  mpfr_mul_2si(difference.get(), difference.get(), unit, MPFR_RNDN);
  return mpfr_get_d(difference.get(), MPFR_RNDU);
}

// The two products the short width adds, against GMP's exact ones: the 96-bit product of
// fractions below the top half of the exact one by less than it allows, with its low 32 bits 0;
// the top word by a small factor below the exact a b / 2^64 by less than 2.
TEST(CosineSineShortWidthProducts, StayWithinTheirBoundsBelowTheExactOnes) {
  std::mt19937_64 engine(0x5407'000A);
  const Uint128 all_ones = ~Uint128{0};
  std::vector<std::pair<Uint128, Uint128>> pairs = {
      {all_ones, all_ones}, {all_ones, 1}, {Uint128{1} << 127, Uint128{1} << 127}};
  for (int n = 0; n < 100'000; ++n) {
    pairs.emplace_back(fpu::soft::from_halves(engine(), engine()),
                       fpu::soft::from_halves(engine(), engine()) >> (engine() % 16));
  }
  const Uint128 allowed = (Uint128{1} << 34) + 3 * (Uint128{1} << 32) + 4;
  Number exact(precision);
  Number factor(precision);
  for (const auto& [a, b] : pairs) {
    set_fraction(exact.get(), a, 0);
    set_fraction(factor.get(), b, 128);
    mpfr_mul(exact.get(), exact.get(), factor.get(), MPFR_RNDN);  // exact at this precision
    const Uint128 short_product = fpu::soft::multiply_fractions_96(a, b);
    Number difference(precision);
    set_fraction(difference.get(), short_product, 0);
    mpfr_sub(difference.get(), exact.get(), difference.get(), MPFR_RNDN);
    EXPECT_GE(mpfr_sgn(difference.get()), 0);
    EXPECT_LT(mpfr_get_d(difference.get(), MPFR_RNDU), static_cast<double>(allowed));
    EXPECT_EQ(fpu::soft::low_half(short_product) & 0xFFFF'FFFF, 0u);
  }
  for (int n = 0; n < 100'000; ++n) {
    const std::uint64_t a = n == 0 ? ~std::uint64_t{0} : engine();
    const std::uint64_t small = n == 0 ? 0xFFFF'FFFF : engine() >> (32 + engine() % 32);
    const Uint128 whole = Uint128{a} * small;
    const std::uint64_t top = fpu::soft::multiply_high_by_small(a, small);
    // 2^64 top <= a b < 2^64 (top + 2)
    EXPECT_LE(Uint128{top} << 64, whole);
    EXPECT_LT(whole, (Uint128{top} + 2) << 64);
  }
}

// Each entry is the sine or cosine of j/16 rounded to nearest at 2^-96, so within the half unit
// the error analysis takes.
TEST(CosineSineShortWidthTable, HoldsTheSineAndCosineOfSixteenthsRoundedTo96Bits) {
  for (int point = 1; point <= table::points; ++point) {
    Number angle(precision);
    Number sine(precision);
    Number cosine(precision);
    mpfr_set_ui(angle.get(), static_cast<unsigned long>(point), MPFR_RNDN);
    mpfr_div_2ui(angle.get(), angle.get(), 4, MPFR_RNDN);
    mpfr_sin_cos(sine.get(), cosine.get(), angle.get(), MPFR_RNDN);
    for (const auto& [entry, exact] : {std::pair{table::sine_at(point), sine.get()},
                                       std::pair{table::cosine_at(point), cosine.get()}}) {
      EXPECT_EQ(fpu::soft::low_half(entry) & 0xFFFF'FFFF, 0u) << "point " << point;
      // Nearest at 2^-96: within half a unit, so that no other 96-bit value is nearer.
      EXPECT_LE(distance_in_units(entry, 128, exact, 97), 1.0) << "point " << point;
    }
  }
}

// The exact polynomials the tails evaluate, at z = square_72 2^-72, scaled as the tails return
// them (given z² as the short width computes it): z (1/5! - z/7! + z²/9! - z³/11! + z⁴/13!) 2^78
// and z² (1/4! - z/6! + ... + z⁴/12!) 2^84.
void exact_tail(mpfr_ptr result, std::uint64_t square_72, int first, int scale, int powers) {
  Number z(precision);
  Number sum(precision);
  Number term(precision);
  set_fraction(z.get(), square_72, 72);
  mpfr_set_zero(sum.get(), 1);
  for (int n = 4; n >= 0; --n) {
    // sum = 1/(first + 2n)! - z sum
    mpfr_fac_ui(term.get(), static_cast<unsigned long>(first + 2 * n), MPFR_RNDN);
    mpfr_ui_div(term.get(), 1, term.get(), MPFR_RNDN);
    mpfr_mul(sum.get(), sum.get(), z.get(), MPFR_RNDN);
    mpfr_sub(sum.get(), term.get(), sum.get(), MPFR_RNDN);
  }
  for (int n = 0; n < powers; ++n) {
    mpfr_mul(sum.get(), sum.get(), z.get(), MPFR_RNDN);
  }
  mpfr_mul_2si(result, sum.get(), scale, MPFR_RNDN);
}

// Over the whole range of d², below 2^-8, and log-uniformly below it: the bounds the error
// analysis takes, which include what d²'s own shortfall adds, hold with room to spare.
TEST(CosineSineShortWidthTails, StayWithinTheirBoundsOfTheExactPolynomials) {
  std::mt19937_64 engine(0x5407'0008);
  std::vector<std::uint64_t> squares = {0, 1, ~std::uint64_t{0}, std::uint64_t{1} << 63};
  for (int n = 0; n < 200'000; ++n) {
    squares.push_back(engine());
    squares.push_back(engine() >> (engine() % 64));
  }
  double sine_largest = 0;
  double cosine_largest = 0;
  Number exact(precision);
  for (const std::uint64_t square : squares) {
    const std::uint64_t fourth = fpu::soft::multiply_high_short(square, square);
    exact_tail(exact.get(), square, 5, 78, 1);
    const std::uint64_t sine = short_width::sine_tail(square, fourth);
    sine_largest = std::max(sine_largest, distance_in_units(sine, 0, exact.get(), 0));
    exact_tail(exact.get(), square, 4, 84, 2);
    const std::uint64_t cosine = short_width::cosine_tail(square, fourth);
    cosine_largest = std::max(cosine_largest, distance_in_units(cosine, 0, exact.get(), 0));
  }
  EXPECT_LT(sine_largest, short_width::sine_tail_error);
  EXPECT_LT(cosine_largest, short_width::cosine_tail_error);
  std::printf("largest errors of the tails: %.2f and %.2f units\n", sine_largest, cosine_largest);
}

// Holds each evaluation it would vouch for to its bound of the true sine of |r| and cosine of r,
// in units of their last place at 128 bits; records the largest distance seen.
class Bound {
 public:
  Bound() = default;
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  ~Bound() {
    EXPECT_GT(checked_, 0);
    std::printf("largest error of %ld evaluations: 2^%.2f, the bound 2^%.2f\n", checked_,
                std::log2(largest_), std::log2(static_cast<double>(short_width::evaluation_error)));
  }

  bool check(Extended angle) {
    const int exponent = angle.exponent() - bias;
    if (exponent < short_width::lowest_exponent || exponent > 31) {
      return true;
    }
    const auto [quadrant, negative, of_r] = short_width::evaluate(angle.significand(), exponent);
    const int zeros = fpu::soft::leading_zeros(of_r.sine);
    if (zeros > short_width::most_leading_zeros || (fpu::soft::high_half(of_r.cosine) >> 63) == 0) {
      return true;
    }
    ++checked_;
    Number x(precision);
    Number sine(precision);
    Number cosine(precision);
    mpfr_referee::set_exactly(x.get(), angle);
    mpfr_abs(x.get(), x.get(), MPFR_RNDN);
    mpfr_sin_cos(sine.get(), cosine.get(), x.get(), MPFR_RNDN);
    // sin and cos of r from those of the angle less k pi/2.
    Number sine_of_r(precision);
    Number cosine_of_r(precision);
    mpfr_set(sine_of_r.get(), (quadrant & 1) != 0 ? cosine.get() : sine.get(), MPFR_RNDN);
    mpfr_set(cosine_of_r.get(), (quadrant & 1) != 0 ? sine.get() : cosine.get(), MPFR_RNDN);
    if (quadrant == 1 || quadrant == 2) {
      mpfr_neg(sine_of_r.get(), sine_of_r.get(), MPFR_RNDN);
    }
    if (quadrant >= 2) {
      mpfr_neg(cosine_of_r.get(), cosine_of_r.get(), MPFR_RNDN);
    }
    const bool sign_right = (mpfr_sgn(sine_of_r.get()) < 0) == negative;
    mpfr_abs(sine_of_r.get(), sine_of_r.get(), MPFR_RNDN);
    const double sine_error = distance_in_units(of_r.sine, 128, sine_of_r.get(), 128 + zeros);
    const double cosine_error = distance_in_units(of_r.cosine, 128, cosine_of_r.get(), 128);
    largest_ = std::max({largest_, sine_error, cosine_error});
    const auto bound = static_cast<double>(short_width::evaluation_error);
    EXPECT_TRUE(sign_right && sine_error < bound && cosine_error < bound)
        << "angle " << text(angle) << ": errors " << sine_error << " and " << cosine_error;
    return sign_right && sine_error < bound && cosine_error < bound;
  }

 private:
  long checked_ = 0;
  double largest_ = 0;
};

TEST(CosineSineShortWidthEvaluation, LiesWithinItsBoundOfTheTrueValues) {
  Bound bound;
  std::mt19937_64 engine(0x5407'0009);
  for (const auto& [lowest, top] :
       {std::pair{-13, -1}, std::pair{-1, 1}, std::pair{1, 12}, std::pair{12, 31}}) {
    std::uniform_int_distribution<int> binades(lowest, top - 1);
    for (int n = 0; n < 50'000; ++n) {
      if (!bound.check(with_binade(false, binades(engine), engine() >> 1))) {
        return;
      }
    }
  }
  // Remainders just either side of the table's points, and near pi/4.
  for (int point = 1; point <= 13; ++point) {
    for (const double multiple : {0.0, 1.0, 5.0, 1048576.0, 1367130550.0}) {
      const Extended near = Extended{multiple} * Extended{1.57079632679489661923} +
                            Extended{point == 13 ? 0.78539816339744830962 : point / 16.0};
      for (int step = -200; step <= 200; ++step) {
        if (!bound.check(Extended::from_bits(near.sign_exponent(), near.significand() + step))) {
          return;
        }
      }
    }
  }
  // And the plot's own angles.
  float centre_angle = 0.0f;
  double roll_angle = 0.0;
  for (int dot = 0; dot < 20'000; ++dot) {
    centre_angle += 0.0628318f * 37;
    roll_angle += 0.0628318 * 0.69 * 37;
    if (!bound.check(Extended::widen(centre_angle)) || !bound.check(Extended::widen(roll_angle))) {
      return;
    }
  }
}

}  // namespace
