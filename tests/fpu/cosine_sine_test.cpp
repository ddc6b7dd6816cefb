// Cosine and sine against MPFR: within an ulp of the correctly rounded result for angles up to
// 2^31, drawn from several distributions; and the rule beyond 2^31, with its counts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/fpu/soft/model.h"
#include "tests/fpu/mpfr_referee.h"

namespace {

using CosineSine = fpu::soft::Model::CosineSine;
using fpu::soft::Extended;
using mpfr_referee::Number;

// A sign and exponent word of bias + e with a significand of just integer_bit is exactly 2^e: bias
// + 31 gives 2^31, and bias - 1 covers [0.5, 1).
constexpr int bias = 16383;
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr mpfr_prec_t exact_precision = 192;

// Exponent word and significand in hexadecimal, so that neighbours one ulp apart print
// differently: 2^31 shows as 401e:8000000000000000. The 21 characters and the terminator fit the
// buffer.
std::string text(Extended value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04x:%016llx", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()));
  return buffer;
}

// The correctly rounded extended value of an exact result: rounding a 192-bit rounding again
// to 64 bits is correct unless it lies on a midpoint of 64-bit numbers, when MPFR computes it
// again at 64 bits.
template <typename Function>
Extended correctly_rounded(mpfr_srcptr exact, Function function, mpfr_srcptr angle) {
  // mpfr_subnormalize works from MPFR's current exponent range, so the format's own range must be
  // in force before the roundings below.
  const auto range = mpfr_referee::ExponentRange::extended();
  Number above_midpoints(65);
  Number rounded(64);
  int inexact;
  // A midpoint of 64-bit numbers fits in 65 bits but not in 64, so the first set is exact and the
  // second is not. In miniature, 1.001 is a midpoint for three-bit numbers: it needs four bits. On
  // such a value the 192-bit rounding has lost which side the true result lies on, and a tie rule
  // would only guess.
  if (mpfr_set(above_midpoints.get(), exact, MPFR_RNDN) == 0 &&
      mpfr_set(rounded.get(), exact, MPFR_RNDN) != 0) {
    inexact = function(rounded.get(), angle, MPFR_RNDN);
  } else {
    inexact = mpfr_set(rounded.get(), exact, MPFR_RNDN);
  }
  // The ternary value tells which way the 64-bit rounding went; with it a denormal result is
  // rounded to its fewer bits without a double rounding error. Hence both branches above must set
  // inexact.
  mpfr_subnormalize(rounded.get(), inexact, MPFR_RNDN);
  return mpfr_referee::extended_from(rounded.get());
}

// Checks angles one by one; at the end prints the largest error seen and requires every result
// within an ulp of the correctly rounded one.
class Accuracy {
 public:
  explicit Accuracy(std::string name) : name_(std::move(name)) {}
  // The verdict is given in the destructor, so a copy would print and judge the same angles a
  // second time.
  Accuracy(const Accuracy&) = delete;
  Accuracy& operator=(const Accuracy&) = delete;
  // Runs when the object leaves the test's scope, while the test can still record failures. A run
  // that checked no angle fails too, since it has shown nothing.
  ~Accuracy() {
    std::printf(
        "%s: %ld angles, largest error %.9f ulp (cosine %.9f, sine %.9f), %ld results "
        "not correctly rounded\n",
        name_.c_str(), angles_, std::fmax(largest_cosine_, largest_sine_), largest_cosine_,
        largest_sine_, not_correctly_rounded_);
    EXPECT_EQ(beyond_an_ulp_, 0) << name_;
    EXPECT_GT(angles_, 0) << name_;
  }

  void check(Extended angle) {
    ++angles_;
    // What an earlier call left pending would otherwise be blamed on this angle. The pending state
    // is taken before anything else uses the model.
    fpu::soft::Model::reset();
    const CosineSine result = fpu::soft::Model::cosine_sine(angle);
    const fpu::Pending raised = fpu::soft::Model::take_pending();
    // An angle given to check must lie within the range: a flag or a lost angle counts as a
    // failure, just as a wrong result does.
    if (raised.flags != 0 || raised.lost_angles != 0) {
      note_failure(angle, "raised something");
    }
    mpfr_referee::set_exactly(angle_.get(), angle);
    // MPFR takes the sine's destination first and the cosine's second. The 64 bits of angle_ hold
    // any finite angle exactly, so the reference is computed from the very same number.
    mpfr_sin_cos(sine_.get(), cosine_.get(), angle_.get(), MPFR_RNDN);
    compare(angle, "cosine", result.cosine, cosine_.get(), mpfr_cos, largest_cosine_);
    compare(angle, "sine", result.sine, sine_.get(), mpfr_sin, largest_sine_);
  }

 private:
  // Two measures are taken: the error against the 192-bit value, which is only reported, and the
  // distance in representable numbers from the correctly rounded result, which decides. The
  // function passed in lets correctly_rounded compute a midpoint case again from angle_.
  template <typename Function>
  void compare(Extended angle, const char* which, Extended ours, mpfr_srcptr exact,
               Function function, double& largest) {
    const double error = mpfr_referee::error_in_ulps(ours, exact);
    largest = std::fmax(largest, error);
    const Extended rounded = correctly_rounded(exact, function, angle_.get());
    // Ordinals number the format's values in order, so the difference stays right across a power
    // of two, where the size of an ulp changes. A distance of 0 is correct rounding, and 1 either
    // way is accepted.
    const mpfr_referee::Ordinal steps =
        mpfr_referee::ordinal(ours) - mpfr_referee::ordinal(rounded);
    if (steps != 0) {
      ++not_correctly_rounded_;
    }
    if (steps > 1 || steps < -1) {
      note_failure(angle, std::string(which) + " " + text(ours) + ", correctly rounded " +
                              text(rounded) + ", error " + std::to_string(error) + " ulp");
    }
  }

  void note_failure(Extended angle, const std::string& what) {
    // The count goes up before the test, so failures after the tenth are no longer printed but
    // still reach the destructor's check. One angle can add more than one.
    if (++beyond_an_ulp_ <= 10) {
      ADD_FAILURE() << name_ << ": angle " << text(angle) << ": " << what;
    }
  }

  std::string name_;
  Number angle_{64};
  Number sine_{exact_precision};
  Number cosine_{exact_precision};
  long angles_ = 0;
  long beyond_an_ulp_ = 0;
  long not_correctly_rounded_ = 0;
  double largest_cosine_ = 0;
  double largest_sine_ = 0;
};

class RandomAngles {
 public:
  explicit RandomAngles(std::uint64_t seed) : engine_(seed) {}

  // Uniform in (-2^top, 2^top): each binade below the top half as likely as the one above it.
  Extended uniform(int top) {
    // Half of the random words have no leading zero, a quarter have one, and so on, which gives
    // the binades their weights. With top = 31, half the angles fall in [2^30, 2^31) and a quarter
    // in [2^29, 2^30). Setting the lowest bit caps the count at 63, even for a word of zero.
    const int binade = top - 1 - std::countl_zero(engine_() | 1);
    return Extended::from_bits(sign() | static_cast<std::uint16_t>(bias + binade),
                               integer_bit | engine_());
  }

  // Uniform in (-limit, limit) for a limit that is no power of two.
  Extended uniform_below(double limit) {
    // The smallest power of two above the limit: pi gives ilogb 1 and top 2, so draws come from
    // (-4, 4) and about 79 in 100 are kept. Rejecting the rest leaves the distribution uniform;
    // scaling would not keep all the significand's low bits random.
    const int top = std::ilogb(limit) + 1;
    for (;;) {
      const Extended angle = uniform(top);
      // The comparison is made after rounding to double, so an angle just under the limit that
      // rounds up to it is drawn again. Accuracy::check resets the model before computing, so
      // nothing this store leaves pending reaches the verdict.
      if (fpu::soft::Model::store_double(angle) < limit &&
          -limit < fpu::soft::Model::store_double(angle)) {
        return angle;
      }
    }
  }

  // Magnitudes uniform in the logarithm from 2^lowest to 2^top.
  Extended log_uniform(int lowest, int top) {
    // The distribution includes both its ends, hence top - 1: that binade already reaches up to
    // 2^top. Within a binade the significand is uniform.
    const int binade = std::uniform_int_distribution<int>(lowest, top - 1)(engine_);
    return Extended::from_bits(sign() | static_cast<std::uint16_t>(bias + binade),
                               integer_bit | engine_());
  }

  std::uint64_t bits() { return engine_(); }
  std::uint16_t sign() { return (engine_() & 1) != 0 ? 0x8000 : 0; }

 private:
  std::mt19937_64 engine_;
};

// Neighbours by position among the numbers of the format.
Extended step(Extended value, int steps) {
  const mpfr_referee::Ordinal position = mpfr_referee::ordinal(value) + steps;
  const bool negative = position < 0;
  const mpfr_referee::Ordinal magnitude = negative ? -position : position;
  const auto exponent = static_cast<std::uint16_t>(magnitude >> 63);
  const auto low = static_cast<std::uint64_t>(magnitude & 0x7FFF'FFFF'FFFF'FFFF);
  // The integer bit is not part of the position and is put back for normal numbers. A zero
  // exponent means zero or a denormal, which must stay without it.
  return Extended::from_bits((negative ? 0x8000 : 0) | exponent,
                             exponent == 0 ? low : low | integer_bit);
}

// Angles drawn at random from one distribution, each row from a fixed seed of its own.
struct RandomRow {
  const char* name;         // the row's test name
  const char* description;  // the distribution, as the summary line shows it
  std::uint64_t seed;
  int angles;
  // A plain function pointer, so a row's lambda cannot capture; all its randomness comes from the
  // generator it is handed.
  Extended (*draw)(RandomAngles& random);
};

// Shown by its name in the test's listing, not as the bytes of the row.
void PrintTo(const RandomRow& row, std::ostream* out) {
  *out << row.name;
}

class CosineSineRandomAngles : public testing::TestWithParam<RandomRow> {};

TEST_P(CosineSineRandomAngles, AreWithinAnUlp) {
  const RandomRow& row = GetParam();
  // A new generator for each row makes its angles the same whether it runs alone or with the
  // others, in any order.
  RandomAngles random(row.seed);
  Accuracy accuracy(row.description);
  for (int i = 0; i < row.angles; ++i) {
    accuracy.check(row.draw(random));
  }
}

// The last argument names each test after its row instead of its index. GoogleTest requires such
// names to be unique and made of letters and digits, so spaces belong in the description, not the
// name.
INSTANTIATE_TEST_SUITE_P(
    CosineSineAccuracy, CosineSineRandomAngles,
    testing::Values(
        RandomRow{"UniformWithinAQuarterTurn", "uniform in (-pi/4, pi/4)", 0xC051'0001, 400'000,
                  [](RandomAngles& random) { return random.uniform_below(0.7853981633974483); }},
        RandomRow{"UniformWithinAHalfTurn", "uniform in (-pi, pi)", 0xC051'0002, 400'000,
                  [](RandomAngles& random) { return random.uniform_below(3.141592653589793); }},
        RandomRow{"UniformWithinAThousand", "uniform in (-1000, 1000)", 0xC051'0003, 400'000,
                  [](RandomAngles& random) { return random.uniform_below(1000); }},
        RandomRow{"LogUniformUpToTwoToThe31", "log-uniform from 2^-70 to 2^31", 0xC051'0004,
                  800'000, [](RandomAngles& random) { return random.log_uniform(-70, 31); }},
        RandomRow{"UniformUpToTwoToThe31", "uniform in (-2^31, 2^31)", 0xC051'0005, 400'000,
                  [](RandomAngles& random) { return random.uniform(31); }}),
    [](const testing::TestParamInfo<RandomRow>& info) { return std::string(info.param.name); });

// Where the remainder after reduction is smallest: k pi/2 rounded, and its neighbours.
TEST(CosineSineAccuracy, NearMultiplesOfHalfPi) {
  RandomAngles random(0xC051'0006);
  Accuracy accuracy("near multiples of pi/2");
  // With k below 2^31, 256 bits leave the product accurate far beyond the 64 bits it is rounded
  // to, so multiple is the extended number nearest to the true k pi/2.
  Number half_pi(256);
  mpfr_const_pi(half_pi.get(), MPFR_RNDN);
  mpfr_div_2ui(half_pi.get(), half_pi.get(), 1, MPFR_RNDN);
  Number multiple(64);
  // The quotient is about 1367130551.15, rounded down: the largest multiple lies about a quarter
  // below 2^31, so its three neighbours above are still within the range. Adding 1 after the
  // remainder keeps k from being 0.
  constexpr std::uint64_t largest_multiple = 1'367'130'551;  // 2^31 / (pi/2)
  for (int i = 0; i < 50'000; ++i) {
    // Small multiples as often as large ones.
    const std::uint64_t k =
        i % 2 == 0 ? 1 + random.bits() % largest_multiple : 1 + random.bits() % 1000;
    mpfr_mul_ui(multiple.get(), half_pi.get(), k, MPFR_RNDN);
    const Extended nearest = mpfr_referee::extended_from(multiple.get());
    for (int steps = -3; steps <= 3; ++steps) {
      accuracy.check(random.sign() != 0 ? step(nearest, steps) : -step(nearest, steps));
    }
  }
}

// The angles of each binade closest to a multiple of pi/2 are found among the multiples of the
// denominators of the continued fraction of 2/pi scaled to that binade's significands.
std::vector<Extended> hardest_angles() {
  Number two_over_pi(1024);
  mpfr_const_pi(two_over_pi.get(), MPFR_RNDN);
  mpfr_ui_div(two_over_pi.get(), 2, two_over_pi.get(), MPFR_RNDN);
  mpfr_referee::Integer numerator;
  // Splits the value exactly into numerator * 2^scale. As 2/pi lies in [0.5, 1) and has 1024 bits,
  // scale is -1024.
  const mpfr_exp_t scale = mpfr_get_z_2exp(numerator.get(), two_over_pi.get());
  std::vector<Extended> angles;
  for (int binade = -1; binade <= 30; ++binade) {
    // significand * 2^(binade - 63) * 2/pi = significand * numerator / denominator
    mpfr_referee::Integer a;
    mpfr_referee::Integer b;
    mpz_set(a.get(), numerator.get());
    mpz_set_ui(b.get(), 1);
    // The shift must not be negative, as the cast is to an unsigned type: with scale -1024 it runs
    // from 1088 for binade -1 down to 1057 for binade 30.
    mpz_mul_2exp(b.get(), b.get(), static_cast<mp_bitcnt_t>(63 - binade - scale));
    mpfr_referee::Integer previous;  // denominators of the convergents, from q(-2) = 1, q(-1) = 0
    mpfr_referee::Integer current;
    mpfr_referee::Integer next;
    mpfr_referee::Integer digit;
    mpz_set_ui(previous.get(), 1);
    mpz_set_ui(current.get(), 0);
    std::vector<std::uint64_t> denominators;
    while (mpz_sgn(b.get()) != 0) {
      // One step of Euclid's algorithm: digit takes the quotient and a the remainder, and the swap
      // makes the old divisor the next dividend. The new denominator is digit * current +
      // previous, and the two swaps then shift the pair along without copying.
      mpz_fdiv_qr(digit.get(), a.get(), a.get(), b.get());
      mpz_swap(a.get(), b.get());
      mpz_mul(next.get(), digit.get(), current.get());
      mpz_add(next.get(), next.get(), previous.get());
      mpz_swap(previous.get(), current.get());
      mpz_swap(current.get(), next.get());
      // Denominators never shrink, so once one is wider than 64 bits no later one can be a
      // significand. The test must come before the conversion to a 64-bit integer.
      if (mpz_sizeinbase(current.get(), 2) > 64) {
        break;
      }
      denominators.push_back(mpfr_referee::get_unsigned(current.get()));
    }
    // The last few denominators and those of their multiples that are 64-bit significands.
    for (std::size_t n = denominators.size() > 4 ? denominators.size() - 4 : 0;
         n < denominators.size(); ++n) {
      for (std::uint64_t multiple = 1; multiple <= 8; ++multiple) {
        // The overflow test comes first, so the product in the second test cannot wrap; the second
        // drops products without the integer bit. A denominator of 2^61 passes with multiples 4 to
        // 7: below that the product is under 2^63, and 8 would make 2^64.
        if (denominators[n] > ~std::uint64_t{0} / multiple ||
            denominators[n] * multiple < integer_bit) {
          continue;
        }
        const Extended angle = Extended::from_bits(static_cast<std::uint16_t>(bias + binade),
                                                   denominators[n] * multiple);
        for (int steps = -1; steps <= 1; ++steps) {
          angles.push_back(step(angle, steps));
        }
      }
    }
  }
  return angles;
}

TEST(CosineSineAccuracy, HardestAnglesOfEachBinade) {
  const std::vector<Extended> angles = hardest_angles();
  // Accuracy objects only to no angles at all; this also catches a search that finds hardly any
  // candidates in its 32 binades.
  ASSERT_GT(angles.size(), 100u);
  Accuracy accuracy("closest to multiples of pi/2");
  for (const Extended angle : angles) {
    accuracy.check(angle);
    accuracy.check(-angle);
  }
}

TEST(CosineSineAccuracy, EdgesOfTheRange) {
  Accuracy accuracy("edges");
  // The first two entries must stay 2^27 and 2^31: neighbours is built from them by index.
  const std::vector<Extended> edges = {
      Extended::from_bits(bias + 27, integer_bit),  // 2^27
      Extended::from_bits(bias + 31, integer_bit),  // 2^31
      Extended::from_bits(0, 0),
      Extended::from_bits(0, 1),  // the smallest denormal, whose sine is itself
      Extended::from_bits(0, 0x7FFF'FFFF'FFFF'FFFF),
      Extended::from_bits(0, integer_bit),  // a pseudo-denormal
      Extended::from_bits(1, integer_bit),
      Extended::from_bits(bias - 32, integer_bit),  // where the sine first falls short
      Extended::from_bits(bias - 32, 0xFFFF'FFFF'FFFF'FFFF),
      Extended::from_bits(bias - 1, 0xC90F'DAA2'2168'C234),  // pi/4 each side
      Extended::from_bits(bias - 1, 0xC90F'DAA2'2168'C235),
      Extended::from_bits(bias, 0xC90F'DAA2'2168'C235),  // pi/2 each side
      Extended::from_bits(bias, 0xC90F'DAA2'2168'C234),
      Extended::from_bits(bias + 1, 0xC90F'DAA2'2168'C235),  // pi each side
      Extended::from_bits(bias + 1, 0xC90F'DAA2'2168'C234),
  };
  // One ulp either side of 2^27, and one below 2^31: above it lies beyond the range.
  const std::vector<Extended> neighbours = {step(edges[0], -1), step(edges[0], 1),
                                            step(edges[1], -1)};
  for (const std::vector<Extended>* angles : {&edges, &neighbours}) {
    for (const Extended angle : *angles) {
      accuracy.check(angle);
      accuracy.check(-angle);
    }
  }
}

// Compares encodings, not values: zeros of different sign differ, and a NaN equals itself when its
// bits match.
bool same_bits(Extended a, Extended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

TEST(CosineSineStoredFormats, GiveTheResultsOfTheirExtendedValues) {
  RandomAngles random(0xC051'0007);
  for (int i = 0; i < 50'000; ++i) {
    // The span goes past both ends on purpose: magnitudes under 2^-1074 are below the smallest
    // double denormal, and those from 2^31 to 2^32 lie beyond the range of the angles.
    const double angle = fpu::soft::Model::store_double(random.log_uniform(-1080, 32));
    const auto single = static_cast<float>(angle);
    const CosineSine of_double = fpu::soft::Model::cosine_sine(angle);
    const CosineSine of_single = fpu::soft::Model::cosine_sine(single);
    const CosineSine of_extended_double = fpu::soft::Model::cosine_sine(Extended{angle});
    const CosineSine of_extended_single = fpu::soft::Model::cosine_sine(Extended{single});
    // Widening a float or double number to extended is exact, so both calls get the same number
    // and their results must match bit for bit, with no ulp allowed.
    ASSERT_TRUE(same_bits(of_double.cosine, of_extended_double.cosine) &&
                same_bits(of_double.sine, of_extended_double.sine))
        << "double " << angle;
    ASSERT_TRUE(same_bits(of_single.cosine, of_extended_single.cosine) &&
                same_bits(of_single.sine, of_extended_single.sine))
        << "single " << single;
  }
  // The angles beyond 2^31 have left lost angles pending; they are cleared here so that they do
  // not reach whatever uses the model next.
  fpu::soft::Model::reset();
}

// The range: what each angle gives, raises and counts.
struct RangeCase {
  const char* name;
  // Left empty by StoredAngles, which pairs each case with a float or double instead.
  Extended angle;
  bool computed;  // otherwise 0 and 0
  bool counted;   // as a lost angle
  bool invalid;
};

void expect_range_case(const RangeCase& c, const CosineSine& result, const fpu::Pending& raised) {
  const Extended zero{};
  if (c.computed) {
    // Cosine and sine are never both zero for a real angle, so this is enough to show that the
    // angle was computed; how accurately is for the Accuracy tests.
    EXPECT_FALSE(same_bits(result.cosine, zero) && same_bits(result.sine, zero)) << c.name;
  } else {
    EXPECT_TRUE(same_bits(result.cosine, zero)) << c.name << " cosine " << text(result.cosine);
    EXPECT_TRUE(same_bits(result.sine, zero)) << c.name << " sine " << text(result.sine);
  }
  // The expected count is exactly one, so the model must have been reset before the single call
  // being judged.
  EXPECT_EQ(raised.lost_angles, c.counted ? 1u : 0u) << c.name;
  EXPECT_EQ(raised.flags, c.invalid ? fpu::invalid_flag : 0) << c.name;
  EXPECT_EQ(raised.failed_conversions, 0u) << c.name;
}

TEST(CosineSineRange, ExtendedAngles) {
  const Extended two_to_31 = Extended::from_bits(bias + 31, integer_bit);
  // The limit itself is still computed, and one ulp beyond it is not. Only finite angles beyond it
  // count as lost: infinities and NaNs give zeros uncounted, and the signalling NaN and the two
  // encodings without their integer bit raise invalid.
  const RangeCase cases[] = {
      {"2^31", two_to_31, true, false, false},
      {"-2^31", -two_to_31, true, false, false},
      {"2^31 - ulp", step(two_to_31, -1), true, false, false},
      {"2^31 + ulp", step(two_to_31, 1), false, true, false},
      {"-2^31 - ulp", -step(two_to_31, 1), false, true, false},
      {"2^32", Extended::from_bits(bias + 32, integer_bit), false, true, false},
      {"largest", Extended::from_bits(0x7FFE, ~std::uint64_t{0}), false, true, false},
      {"infinity", Extended::from_bits(0x7FFF, integer_bit), false, false, false},
      {"-infinity", Extended::from_bits(0xFFFF, integer_bit), false, false, false},
      {"indefinite", Extended::from_bits(0xFFFF, 0xC000'0000'0000'0000), false, false, false},
      {"quiet NaN", Extended::from_bits(0x7FFF, 0xC000'0000'0000'0001), false, false, false},
      {"signalling NaN", Extended::from_bits(0x7FFF, integer_bit | 1), false, false, true},
      {"unnormal", Extended::from_bits(bias, 0x4000'0000'0000'0000), false, false, true},
      {"pseudo-infinity", Extended::from_bits(0x7FFF, 0), false, false, true},
  };
  for (const RangeCase& c : cases) {
    fpu::soft::Model::reset();
    // A statement of its own, so that the call has finished before take_pending reads what it
    // left; as arguments of one call the two could run in either order.
    const CosineSine result = fpu::soft::Model::cosine_sine(c.angle);
    expect_range_case(c, result, fpu::soft::Model::take_pending());
  }
}

TEST(CosineSineRange, StoredAngles) {
  const double two_to_31 = 2147483648.0;
  // The next double above 2^31 is 2^31 + 2^-21. Unlike the extended signalling NaN, the stored one
  // is expected to raise nothing.
  const std::vector<std::pair<RangeCase, double>> doubles = {
      {{"double 2^31", {}, true, false, false}, two_to_31},
      {{"double -2^31", {}, true, false, false}, -two_to_31},
      {{"double above 2^31", {}, false, true, false}, std::nextafter(two_to_31, 1e300)},
      {{"double below -2^31", {}, false, true, false}, -std::nextafter(two_to_31, 1e300)},
      {{"double infinity", {}, false, false, false}, HUGE_VAL},
      {{"double NaN", {}, false, false, false}, std::nan("")},
      {{"double signalling NaN", {}, false, false, false},
       std::bit_cast<double>(0x7FF0'0000'0000'0001ull)},
  };
  for (const auto& [c, angle] : doubles) {
    fpu::soft::Model::reset();
    const CosineSine result = fpu::soft::Model::cosine_sine(angle);
    expect_range_case(c, result, fpu::soft::Model::take_pending());
  }
  const float single_two_to_31 = 2147483648.0f;
  // Both arguments of nextafter are floats, so the step is a float's, to 2^31 + 256; a double
  // argument would select the double overload and a far smaller step.
  const std::vector<std::pair<RangeCase, float>> singles = {
      {{"single 2^31", {}, true, false, false}, single_two_to_31},
      {{"single above 2^31", {}, false, true, false}, std::nextafter(single_two_to_31, 1e30f)},
      {{"single -infinity", {}, false, false, false}, -HUGE_VALF},
      {{"single signalling NaN", {}, false, false, false}, std::bit_cast<float>(0x7F80'0001u)},
  };
  for (const auto& [c, angle] : singles) {
    fpu::soft::Model::reset();
    const CosineSine result = fpu::soft::Model::cosine_sine(angle);
    expect_range_case(c, result, fpu::soft::Model::take_pending());
  }
}

// Nothing is taken or reset between the calls, so the count has to add up: two lost angles in each
// of five rounds make 10, where a mere flag would show just one.
TEST(CosineSineRange, EveryLostAngleIsCounted) {
  fpu::soft::Model::reset();
  for (int i = 0; i < 5; ++i) {
    fpu::soft::Model::cosine_sine(1e10);
    fpu::soft::Model::cosine_sine(Extended{-3e9f});
    fpu::soft::Model::cosine_sine(HUGE_VAL);  // not counted
    fpu::soft::Model::cosine_sine(1.0);       // not counted
  }
  const fpu::Pending raised = fpu::soft::Model::take_pending();
  EXPECT_EQ(raised.lost_angles, 10u);
  EXPECT_EQ(raised.flags, 0);
}

}  // namespace
