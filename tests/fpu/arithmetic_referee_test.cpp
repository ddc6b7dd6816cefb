// The arithmetic, the stores, the conversion to a coordinate and the loads against MPFR, on any
// host: for operands that are numbers or infinities, every result correctly rounded to its
// format, denormals included, with the faults that IEEE arithmetic raises for it. (The NaN rules
// and the unsupported formats are the x87's own; the tests against the unit hold them.)
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/services/fpu/soft/model.h"
#include "tests/fpu/mpfr_referee.h"
#include "tests/fpu/operands.h"

namespace {

using fpu::soft::Extended;
using fpu_operands::text;
using mpfr_referee::ExponentRange;
using mpfr_referee::Number;

// Draws per test. The four operations share each pair of operands, so that test makes 800,000
// comparisons.
constexpr int cases = 200'000;

// The format stores its integer bit explicitly, so some encodings are not numbers. At the top
// exponent only the significand 2^63 is infinity. At exponent 0 any significand is accepted, as
// zero or a denormal. Elsewhere the integer bit must be set: exponent 0x4000 with significand 2^62
// is refused.
bool is_number_or_infinity(Extended value) {
  const bool integer_bit = (value.significand() >> 63) != 0;
  if (value.exponent() == 0x7FFF) {
    return value.significand() == std::uint64_t{1} << 63;
  }
  return value.exponent() == 0 || integer_bit;
}

// Draws again until the encoding qualifies, so callers never meet a NaN and may read exponent
// 0x7FFF as infinity.
Extended random_number(fpu_operands::RandomOperands& random) {
  for (;;) {
    const Extended value = random.extended_value();
    if (is_number_or_infinity(value)) {
      return value;
    }
  }
}

// Translates MPFR's flags, which stay set until cleared, so the caller must call mpfr_clear_flags
// before the operation. 0/0 gives invalid and 1/0 gives divide by zero. MPFR's underflow and
// inexact flags are not carried over, and a model result with any further flag counts as a
// difference.
std::uint16_t mpfr_faults() {
  return static_cast<std::uint16_t>((mpfr_nanflag_p() ? fpu::invalid_flag : 0) |
                                    (mpfr_divby0_p() ? fpu::divide_by_zero_flag : 0) |
                                    (mpfr_overflow_p() ? fpu::overflow_flag : 0));
}

// Comparing the encodings keeps +0 and -0 apart and lets a NaN match itself.
bool same_bits(Extended a, Extended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

// Counts every mismatch but prints only the first ten; the destructor fails the test if there were
// any, so the object must end within the test.
class Differences {
 public:
  explicit Differences(const char* name) : name_(name) {}
  Differences(const Differences&) = delete;
  Differences& operator=(const Differences&) = delete;
  ~Differences() { EXPECT_EQ(count_, 0) << name_ << ": results differ from MPFR's"; }
  void note(const std::string& what) {
    if (++count_ <= 10) {
      ADD_FAILURE() << name_ << ": " << what;
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  long count_ = 0;
};

using MpfrOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

TEST(ArithmeticReferee, FourOperationsAreCorrectlyRounded) {
  struct Operation {
    const char* symbol;
    Extended (*model)(Extended, Extended);
    MpfrOperation referee;
  };
  // The lambdas capture nothing, so they convert to plain function pointers and one loop can run
  // all four.
  const Operation operations[] = {
      {" + ", [](Extended a, Extended b) { return a + b; }, mpfr_add},
      {" - ", [](Extended a, Extended b) { return a - b; }, mpfr_sub},
      {" * ", [](Extended a, Extended b) { return a * b; }, mpfr_mul},
      {" / ", [](Extended a, Extended b) { return a / b; }, mpfr_div},
  };
  fpu_operands::RandomOperands random(0xAB1E'0001);
  Differences differences("arithmetic");
  // MPFR's overflow flag and mpfr_subnormalize go by its current exponent range, so that of the
  // extended format has to hold while the results are computed.
  const auto range = ExponentRange::extended();
  // 64 bits is the width of the significand: the operands fit exactly, and each result is rounded
  // straight to its final width.
  Number a(64);
  Number b(64);
  Number result(64);
  for (int i = 0; i < cases; ++i) {
    const Extended x = random_number(random);
    Extended y = random.extended_beside(x);
    while (!is_number_or_infinity(y)) {
      y = random.extended_beside(x);
    }
    mpfr_referee::set_exactly(a.get(), x);
    mpfr_referee::set_exactly(b.get(), y);
    for (const Operation& operation : operations) {
      // Cleared for each operation, after the operands are set, so that the flags describe this
      // operation alone.
      mpfr_clear_flags();
      const int inexact = operation.referee(result.get(), a.get(), b.get(), MPFR_RNDN);
      // MPFR has no denormals of its own, so a tiny result still carries 64 bits and must be cut
      // to the bits a denormal has. The inexact value says which way the first rounding went,
      // which prevents a double rounding.
      mpfr_subnormalize(result.get(), inexact, MPFR_RNDN);
      // Infinite operands can give a NaN, as infinity minus infinity does, so the conversion must
      // yield the very NaN the model returns. It runs before mpfr_faults and must not raise any of
      // the flags read there.
      const Extended expected = mpfr_referee::extended_from(result.get());
      const std::uint16_t expected_faults = mpfr_faults();
      fpu::soft::Model::reset();
      const Extended ours = operation.model(x, y);
      const std::uint16_t faults = fpu::soft::Model::take_pending().flags;
      if (!same_bits(ours, expected) || faults != expected_faults) {
        differences.note(text(x) + operation.symbol + text(y) + " gave " + text(ours) + " flags " +
                         std::to_string(faults) + ", expected " + text(expected) + " flags " +
                         std::to_string(expected_faults));
      }
    }
  }
}

// The loads and the four operations are constexpr: the compiler's evaluation of them gives the
// bits that the run time's does (which the other tests hold to MPFR and the unit).
TEST(ArithmeticReferee, ConstantEvaluationGivesTheRunTimeBits) {
  constexpr double a = 1.1;
  constexpr float b = 0.0628318f;
  // Being constexpr, the array forces the compiler to evaluate the operators; one that could not
  // run in a constant expression would fail to build.
  constexpr Extended at_compile_time[] = {Extended{a} + b, Extended{a} - b, Extended{a} * b,
                                          Extended{a} / b, b / Extended{a}};
  // Reading a volatile is not a constant expression, so the compiler can't fold the second set of
  // results and compare its own evaluation with itself.
  const volatile double run_time_a = a;
  const volatile float run_time_b = b;
  const Extended x{run_time_a};
  const float y = run_time_b;
  // Compared by index, so the order must match that of at_compile_time.
  const Extended at_run_time[] = {x + y, x - y, x * y, x / y, y / x};
  for (std::size_t n = 0; n < std::size(at_run_time); ++n) {
    EXPECT_TRUE(same_bits(at_compile_time[n], at_run_time[n]))
        << n << ": " << text(at_compile_time[n]) << " at compile time, " << text(at_run_time[n]);
  }
}

// The stored value through MPFR at the format's precision and range.
template <typename Stored>
Stored rounded_by_mpfr(Extended value, std::uint16_t& faults) {
  constexpr bool single = sizeof(Stored) == 4;
  const auto range = single ? ExponentRange::single() : ExponentRange::double_format();
  // Both precisions include the leading bit, which the stored formats leave implicit.
  Number result(single ? 24 : 53);
  mpfr_clear_flags();
  // Relies on the caller to exclude NaNs: any value with the top exponent is taken as infinity
  // here.
  if (value.exponent() == 0x7FFF) {
    mpfr_set_inf(result.get(), value.negative() ? -1 : 1);
  } else if (value.significand() == 0) {
    // Zero needs its own branch because an mpz integer has no negative zero, and the sign would be
    // lost.
    mpfr_set_zero(result.get(), value.negative() ? -1 : 1);
  } else {
    mpfr_referee::Integer significand;
    mpfr_referee::set_unsigned(significand.get(), value.significand());
    if (value.negative()) {
      mpz_neg(significand.get(), significand.get());
    }
    // Denormals share the scale of exponent 1, hence the adjustment. The value is significand
    // times 2^(exponent - bias - 63), so 1.0, with significand 2^63 and an exponent equal to the
    // bias, comes out as 2^63 times 2^-63.
    const int exponent = value.exponent() + (value.exponent() == 0 ? 1 : 0);
    const int inexact = mpfr_set_z_2exp(result.get(), significand.get(),
                                        exponent - mpfr_referee::bias - 63, MPFR_RNDN);
    // Take a single of 2.5 + 2^-31 units of 2^-149. Rounding to 24 bits leaves 2.5, a tie that
    // would go to the even 2; inexact records that the true value was higher, so the result is 3,
    // as a single rounding gives.
    mpfr_subnormalize(result.get(), inexact, MPFR_RNDN);
  }
  // Read before the conversion below, so the flags cover only the rounding. That conversion is
  // exact, since the result already fits the format.
  faults = mpfr_faults();
  if constexpr (single) {
    return mpfr_get_flt(result.get(), MPFR_RNDN);
  } else {
    return mpfr_get_d(result.get(), MPFR_RNDN);
  }
}

TEST(ArithmeticReferee, StoresAreCorrectlyRounded) {
  fpu_operands::RandomOperands random(0xAB1E'0002);
  Differences differences("stores");
  for (int i = 0; i < cases; ++i) {
    const Extended value = random_number(random);
    std::uint16_t expected_faults = 0;
    const float expected_single = rounded_by_mpfr<float>(value, expected_faults);
    fpu::soft::Model::reset();
    const float single = fpu::soft::Model::store_single(value);
    std::uint16_t faults = fpu::soft::Model::take_pending().flags;
    if (std::bit_cast<std::uint32_t>(single) != std::bit_cast<std::uint32_t>(expected_single) ||
        faults != expected_faults) {
      differences.note("store_single " + text(value) + " gave " + text(single) + ", expected " +
                       text(expected_single));
    }
    // Overwrites expected_faults, so the comparison for the single has to be finished by now.
    const double expected_double = rounded_by_mpfr<double>(value, expected_faults);
    fpu::soft::Model::reset();
    const double stored = fpu::soft::Model::store_double(value);
    faults = fpu::soft::Model::take_pending().flags;
    if (std::bit_cast<std::uint64_t>(stored) != std::bit_cast<std::uint64_t>(expected_double) ||
        faults != expected_faults) {
      differences.note("store_double " + text(value) + " gave " + text(stored) + ", expected " +
                       text(expected_double));
    }
  }
}

TEST(ArithmeticReferee, CoordinatesAreTheLow16BitsOfTheTruncation) {
  fpu_operands::RandomOperands random(0xAB1E'0003);
  Differences differences("to_coordinate");
  Number exact(64);
  Number whole(64);
  mpfr_referee::Integer integer;
  mpfr_referee::Integer limit;
  mpz_set_ui(limit.get(), 1);
  mpz_mul_2exp(limit.get(), limit.get(), 63);
  for (int i = 0; i < cases; ++i) {
    // Across the full exponent range most values would truncate to 0 or be far too large. The
    // second arm therefore draws magnitudes from 1/4 to beyond 2^63, where the low 16 bits and the
    // limits are put to work.
    const Extended value =
        random.chance(30)
            ? random_number(random)
            : fpu_operands::extended(fpu_operands::bias + random.between(-2, 65),
                                     fpu_operands::integer_bit | random.significand_bits(),
                                     random.chance(50));
    bool convertible = false;
    std::int16_t expected = 0;
    // Infinity has no integer to take, so it skips this block and stays not convertible.
    if (value.exponent() != 0x7FFF) {
      mpfr_referee::set_exactly(exact.get(), value);
      mpfr_trunc(whole.get(), exact.get());
      mpfr_get_z(integer.get(), whole.get(), MPFR_RNDZ);
      // From -2^63 up to 2^63 - 1.
      mpz_neg(limit.get(), limit.get());
      // The limit is negative only for this comparison and is turned back at once, for the upper
      // test and the next pass. The range is lopsided: -2^63 itself converts, 2^63 does not.
      const bool from_lowest = mpz_cmp(integer.get(), limit.get()) >= 0;
      mpz_neg(limit.get(), limit.get());
      convertible = from_lowest && mpz_cmp(integer.get(), limit.get()) < 0;
      // mpz_fdiv_ui gives a remainder from 0 to 65535 even for negative integers, which equals
      // their low 16 bits in two's complement: -1 gives 65535 and so -1 again.
      expected =
          static_cast<std::int16_t>(static_cast<std::uint16_t>(mpz_fdiv_ui(integer.get(), 65536)));
    }
    // Discards the remainder of an integer out of range: 2^63 + 5 would otherwise expect 5, where
    // a failed conversion gives 0.
    if (!convertible) {
      expected = 0;
    }
    fpu::soft::Model::reset();
    const std::int16_t coordinate = fpu::soft::Model::to_coordinate(value);
    const fpu::Pending raised = fpu::soft::Model::take_pending();
    // A failure must raise invalid alone and be counted exactly once; a conversion that succeeds
    // must leave both at zero.
    const bool failed = raised.flags == fpu::invalid_flag && raised.failed_conversions == 1;
    const bool clean = raised.flags == 0 && raised.failed_conversions == 0;
    if (coordinate != expected || (convertible ? !clean : !failed)) {
      differences.note("to_coordinate " + text(value) + " gave " + std::to_string(coordinate) +
                       " flags " + std::to_string(raised.flags) + ", expected " +
                       std::to_string(expected) + (convertible ? "" : " and invalid"));
    }
  }
}

TEST(ArithmeticReferee, LoadsAreExact) {
  fpu_operands::RandomOperands random(0xAB1E'0004);
  Differences differences("loads");
  // Reset once, not for each load, so a fault raised by any load in the loop is still pending at
  // the final check.
  fpu::soft::Model::reset();
  const auto range = ExponentRange::extended();
  Number expected(64);
  // Reads expected through its reference, so that must be set to the operand before each call.
  const auto expect_load = [&](Extended ours, const std::string& what) {
    if (!same_bits(ours, mpfr_referee::extended_from(expected.get()))) {
      differences.note(what + " gave " + text(ours) + ", expected " +
                       text(mpfr_referee::extended_from(expected.get())));
    }
  };
  for (int i = 0; i < cases; ++i) {
    const float single = random.single_value();
    if (single == single) {  // NaNs keep their payloads by the unit's rules, held elsewhere
      // 64 bits hold a float, a double and both integer widths exactly, so the rounding mode has
      // no effect. Even the smallest double, 2^-1074, lies well inside the extended range.
      mpfr_set_flt(expected.get(), single, MPFR_RNDN);
      expect_load(Extended{single}, text(single));
    }
    const double stored = random.double_value();
    if (stored == stored) {
      mpfr_set_d(expected.get(), stored, MPFR_RNDN);
      expect_load(Extended{stored}, text(stored));
    }
    const std::int16_t small = random.int16_value();
    mpfr_set_si(expected.get(), small, MPFR_RNDN);
    expect_load(Extended{small}, text(small));
    const int whole = random.int32_value();
    mpfr_set_si(expected.get(), whole, MPFR_RNDN);
    expect_load(Extended{whole}, text(whole));
  }
  // Holds the model to raising nothing for operands that are not NaNs.
  EXPECT_FALSE(fpu::soft::Model::pending());
}

}  // namespace
