// The short-width cosine and sine against the full width, bit for bit: wherever the short one
// gives a result it must be the full one's, and it must give one for all but a sliver of the
// angles the plot meets, or the model gains nothing by trying it first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/services/fpu/soft/cosine_sine/evaluations.h"
#include "platform/services/fpu/soft/cosine_sine/series.h"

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
  compare_random(comparison, 0x5407'0001, -1, 1, 2'000'000);    // about a quarter turn
  compare_random(comparison, 0x5407'0002, 1, 12, 2'000'000);    // the plot's angles
  compare_random(comparison, 0x5407'0003, 12, 31, 1'000'000);   // up to the range's end
  compare_random(comparison, 0x5407'0004, -40, -1, 1'000'000);  // small remainders
  // Declining costs a second evaluation: a few in a million at most.
  EXPECT_LT(comparison.declined(), comparison.angles() / 100'000);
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
using fpu::soft::Width;
namespace series = fpu::soft::cosine_sine_series;

Uint128 distance(Uint128 a, Uint128 b) {
  return a > b ? a - b : b - a;
}

// The bound the short width's vouching rests on, over squares from zero to that of pi/4: any
// step of the series whose short product were further from the full one than the error
// analysis allows would show here long before a result rounded the other way.
TEST(CosineSineShortWidth, SeriesStayWithinTheirBoundOfTheFullWidth) {
  // (pi/4)² as a fraction of 2^128, rounded up.
  const Uint128 largest = fpu::soft::from_halves(0x9DE9'E64D'F22E'F2D2, 0x56E2'6CD9'808C'1AC8);
  std::mt19937_64 engine(0x5407'0005);
  std::vector<Uint128> squares = {
      0, 1, largest, largest - 1, largest / 2, Uint128{1} << 64, ~Uint128{0} >> 40};
  for (int n = 0; n < 1'000'000; ++n) {
    const Uint128 bits = fpu::soft::from_halves(engine(), engine());
    // Uniform in [0, largest], and log-uniform below it.
    squares.push_back(bits % (largest + 1));
    squares.push_back((bits % (largest + 1)) >> (engine() % 128));
  }
  Uint128 largest_seen = 0;
  for (const Uint128 square : squares) {
    const series::Deficits full = series::series<Width::full>(square);
    const series::Deficits short_width = series::series<Width::short_of_full>(square);
    largest_seen = std::max({largest_seen, distance(full.sine, short_width.sine),
                             distance(full.cosine, short_width.cosine)});
  }
  EXPECT_LT(largest_seen, series::short_width_difference);
  // And not so far below it that the bound is the analysis of some other evaluation.
  EXPECT_GT(largest_seen, series::short_width_difference >> 8);
}

}  // namespace
