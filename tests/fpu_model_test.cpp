// The floating-point model through the names the plotter uses, in whichever model the build
// picked: the conversion to a coordinate, the edges of the angle range, and the order in which
// the run-time settles what one interval between service calls raised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics.h"
#include "platform/services/run_start.h"
#include "tests/machine_fixture.h"

namespace {

using fpu::extended;

constexpr double infinity = std::numeric_limits<double>::infinity();

// One row of the conversion table: the value, the 16 bits expected from it, and whether the
// conversion must raise invalid. A coordinate of 0 alone decides nothing, since minus 2^63 gives
// it validly and 2^63 gives it as a fault.
struct CoordinateCase {
  const char* name;
  extended value;
  std::int16_t coordinate;
  bool invalid;
};

// GoogleTest finds this by argument lookup and prints the name of a failing case instead of its
// raw bytes.
void PrintTo(const CoordinateCase& c, std::ostream* os) {
  *os << c.name;
}

class Coordinates : public testing::TestWithParam<CoordinateCase> {};

// The value is cut to a 64-bit integer first and only then to its low 16 bits, so 65636.5 becomes
// 65636 and, less 65536, 100. Only a value beyond 64 bits is invalid, not one beyond 16. Invalid
// rows expect 0, the low half-word of 0x8000'0000'0000'0000, which the x87 stores for a conversion
// it cannot do.
TEST_P(Coordinates, TruncateTowardZeroAndKeepTheLow16Bits) {
  const CoordinateCase& c = GetParam();
  fpu::reset();
  EXPECT_EQ(fpu::to_coordinate(c.value), c.coordinate);
  EXPECT_EQ(fpu::pending(), c.invalid);
  // A failed conversion shows twice, as a flag and as a count of one; the last check makes sure
  // that no other flag comes with it.
  const fpu::Pending pending = fpu::take_pending();
  EXPECT_EQ((pending.flags & fpu::invalid_flag) != 0, c.invalid);
  EXPECT_EQ(pending.failed_conversions, c.invalid ? 1U : 0U);
  EXPECT_EQ(pending.flags & ~fpu::invalid_flag, 0);
}

// The rows next to this value need all 64 bits of an extended significand: 2^63 - 1 would round to
// 2^63 in a double and turn a valid row into an invalid one. Likewise 0.5 - 2^63 is exact,
// truncates to -2^63 + 1 and so leaves 1 in the low bits.
const extended two_to_63 = extended{0x1p63};

INSTANTIATE_TEST_SUITE_P(
    Table, Coordinates,
    testing::Values(
        CoordinateCase{"zero", extended{0.0}, 0, false},
        CoordinateCase{"just_below_one", extended{0.9999999999}, 0, false},
        CoordinateCase{"just_above_minus_one", extended{-0.9999999999}, 0, false},
        CoordinateCase{"minus_a_half", extended{-0.5}, 0, false},
        CoordinateCase{"one_and_a_half", extended{1.5}, 1, false},
        CoordinateCase{"minus_one_and_a_half", extended{-1.5}, -1, false},
        CoordinateCase{"a_half_below_two_to_the_15", extended{32767.5}, 32767, false},
        CoordinateCase{"two_to_the_15_wraps", extended{32768.0}, -32768, false},
        CoordinateCase{"minus_32769_wraps", extended{-32769.0}, 32767, false},
        CoordinateCase{"wrapped_column_100", extended{65636.5}, 100, false},
        CoordinateCase{"minus_wrapped_column_100", extended{-65636.5}, -100, false},
        CoordinateCase{"largest_below_two_to_the_63", two_to_63 - extended{1}, -1, false},
        CoordinateCase{"minus_two_to_the_63_is_valid", -1 * two_to_63, 0, false},
        CoordinateCase{"a_half_above_minus_two_to_the_63", extended{0.5} - two_to_63, 1, false},
        CoordinateCase{"two_to_the_63", two_to_63, 0, true},
        CoordinateCase{"minus_one_beyond_minus_two_to_the_63", -1 * two_to_63 - extended{1}, 0,
                       true},
        CoordinateCase{"two_to_the_64", two_to_63 * 2, 0, true},
        CoordinateCase{"infinity", extended{infinity}, 0, true},
        CoordinateCase{"minus_infinity", extended{-infinity}, 0, true},
        CoordinateCase{"not_a_number", extended{std::numeric_limits<double>::quiet_NaN()}, 0,
                       true}),
    [](const testing::TestParamInfo<CoordinateCase>& info) { return info.param.name; });

// Each overload of cosine_sine, at 2^31 exactly and one unit in the last place either side.
struct AngleCase {
  const char* name;
  // A function rather than a value, because the step next to 2^31 depends on the operand's type:
  // upwards it is 2^-32 for extended, 2^-21 for double and 256 for float.
  fpu::CosineSine (*compute)(int side);  // side: -1 below, 0 at, +1 above 2^31
};

void PrintTo(const AngleCase& c, std::ostream* os) {
  *os << c.name;
}

// Built by arithmetic in the extended format, where both results are exact. Neither would survive
// a trip through double, whose steps there are 2^-21 above 2^31 and 2^-22 below it.
fpu::CosineSine of_extended(int side) {
  const extended ulp = extended{0x1p-32};  // of the extended format at 2^31
  const extended at = extended{0x1p31};
  return fpu::cosine_sine(side < 0 ? at - ulp : side > 0 ? at + ulp : at);
}

fpu::CosineSine of_double(int side) {
  const double at = 0x1p31;
  return fpu::cosine_sine(side < 0   ? std::nextafter(at, 0.0)
                          : side > 0 ? std::nextafter(at, infinity)
                                     : at);
}

// Both arguments of nextafter must be float. With a double among them the step would be a double's
// and the result would select the double overload of cosine_sine. Here the neighbours are
// 2147483520 and 2147483904.
fpu::CosineSine of_float(int side) {
  const float at = 0x1p31f;
  return fpu::cosine_sine(side < 0   ? std::nextafter(at, 0.0f)
                          : side > 0 ? std::nextafter(at, std::numeric_limits<float>::infinity())
                                     : at);
}

class AngleRange : public testing::TestWithParam<AngleCase> {};

// The limit itself belongs to the range: 2^31 must still compute, and the next value up must give
// two zeros and count one lost angle. A lost angle is kept apart from the fault flags, which stay
// 0 on all sides.
TEST_P(AngleRange, TwoToThe31StillComputesAndOneUnitBeyondIsLost) {
  for (const int side : {-1, 0, 1}) {
    for (const double sign : {1.0, -1.0}) {
      (void)sign;
      fpu::reset();
      const fpu::CosineSine result = GetParam().compute(side);
      // Taken before the results are stored as doubles, so that nothing the stores raise can enter
      // the record being judged.
      const fpu::Pending pending = fpu::take_pending();
      const double cosine = fpu::store_double(result.cosine);
      const double sine = fpu::store_double(result.sine);
      // No angle has both cosine and sine 0, so the sum of squares tells a computed angle from a
      // lost one without knowing its value. It does not prove the angle right; the test of the
      // band up to 2^31 compares the values themselves.
      if (side > 0) {
        EXPECT_EQ(cosine, 0.0) << "side " << side;
        EXPECT_EQ(sine, 0.0) << "side " << side;
        EXPECT_EQ(pending.lost_angles, 1U) << "side " << side;
      } else {
        // cos(2^31) = 0.5 nearly exactly would be a coincidence; both are far from 0 here.
        EXPECT_NEAR(cosine * cosine + sine * sine, 1.0, 1e-15) << "side " << side;
        EXPECT_EQ(pending.lost_angles, 0U) << "side " << side;
      }
      EXPECT_EQ(pending.flags, 0) << "side " << side;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Overloads, AngleRange,
                         testing::Values(AngleCase{"extended", of_extended},
                                         AngleCase{"double", of_double},
                                         AngleCase{"single", of_float}),
                         [](const testing::TestParamInfo<AngleCase>& info) {
                           // These names become part of the test names, so they must be unique and
                           // made of letters, digits and underscores only.
                           return info.param.name;
                         });

// The plain tests may share the name AngleRange because the parameterized ones run as
// Overloads/AngleRange. With an empty prefix there, both would fall into one suite with two
// fixture classes, which GoogleTest reports as a failure.
TEST(AngleRange, NegativeAnglesBeyondAreLostToo) {
  fpu::reset();
  const fpu::CosineSine result = fpu::cosine_sine(-std::nextafter(0x1p31, infinity));
  EXPECT_EQ(fpu::store_double(result.cosine), 0.0);
  EXPECT_EQ(fpu::take_pending().lost_angles, 1U);
}

// Losing an angle means that a finite one was too large. These are not finite, so the count must
// stay 0 although the results are the same zeros.
TEST(AngleRange, InfinitiesAndNaNsGiveZeroAndAreNotCountedAsLost) {
  for (const double angle : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
    fpu::reset();
    const fpu::CosineSine result = fpu::cosine_sine(angle);
    EXPECT_EQ(fpu::store_double(result.cosine), 0.0) << angle;
    EXPECT_EQ(fpu::store_double(result.sine), 0.0) << angle;
    EXPECT_EQ(fpu::take_pending().lost_angles, 0U) << angle;
  }
}

// An extended value by its fields, in whichever model the build picked.
template <typename Extended>
Extended from_fields(std::uint16_t sign_exponent, std::uint64_t significand) {
  // The type is a template parameter so that the branch that does not fit the model is discarded
  // uncompiled. Outside a template, naming a missing from_bits would be an error.
  if constexpr (requires { Extended::from_bits(sign_exponent, significand); }) {
    return Extended::from_bits(sign_exponent, significand);
  } else {
    // The x87's order in memory: eight bytes of significand, then two of sign and exponent. The
    // padding, zeroed by the empty braces, brings the struct to the 16 bytes that long double
    // takes on x86-64.
    struct Fields {
      std::uint64_t significand;
      std::uint16_t sign_exponent;
      std::uint16_t padding[3];
    };
    return fpu::bit_cast<Extended>(Fields{significand, sign_exponent, {}});
  }
}

// The extended format stores its leading one explicitly, in bit 63 of the significand.
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;

struct UnsupportedAngle {
  const char* name;
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

// Formats the unit does not support are no angle of any size: invalid, and no angle is lost.
TEST(AngleRange, UnsupportedFormatsAreInvalidAndNoLostAngle) {
  // Each row has a non-zero exponent field but bit 63 clear. The exponent bias is 0x3FFF, so
  // 0x401E scales by 2^31 and 0x4027 by 2^40. The latter would count as lost if the size were
  // judged by the exponent before the format was checked.
  const UnsupportedAngle cases[] = {
      {"unnormal near 1", 0x3FFF, 0x4000'0000'0000'0000},
      {"unnormal at 2^31", 0x401E, 0x4000'0000'0000'0000},
      {"unnormal beyond 2^31", 0x4027, 0x4000'0000'0000'0000},
      {"negative unnormal", 0xBFFF, 0x0000'0000'0000'0001},
      {"pseudo-zero", 0x3FFF, 0},
      {"pseudo-infinity", 0x7FFF, 0},
      {"pseudo-NaN", 0x7FFF, 0x4000'0000'0000'0001},
  };
  for (const UnsupportedAngle& c : cases) {
    fpu::reset();
    const fpu::CosineSine result =
        fpu::cosine_sine(from_fields<extended>(c.sign_exponent, c.significand));
    const fpu::Pending pending = fpu::take_pending();
    EXPECT_EQ(pending.flags, fpu::invalid_flag) << c.name;
    EXPECT_EQ(pending.lost_angles, 0U) << c.name;
    EXPECT_EQ(fpu::store_double(result.cosine), 0.0) << c.name;
    EXPECT_EQ(fpu::store_double(result.sine), 0.0) << c.name;
  }
}

// A pseudo-denormal is read as the denormal of the same value, so its cosine is 1.
TEST(AngleRange, PseudoDenormalsAreNumbers) {
  fpu::reset();
  // Exponent field 0 has the scale of field 1, so this is 2^-16382. Its cosine falls short of 1 by
  // about 2^-32765, which no double can show. Bit 63 is set here, unlike in the unsupported
  // formats.
  const fpu::CosineSine result = fpu::cosine_sine(from_fields<extended>(0, integer_bit));
  EXPECT_EQ(fpu::store_double(result.cosine), 1.0);
  EXPECT_FALSE(fpu::pending());
}

// Between 2^27 and 2^31 the angles compute as usual, silently, and agree with the host's own
// double-precision sine and cosine: to the x87's precision, whose reduction by its own 66-bit
// pi is off by up to about 10^-12 at the top of the band.
TEST(AngleRange, TheBandFromTwoToThe27ToTwoToThe31ComputesSilently) {
  for (const double angle :
       {0x1p27, 0x1p27 + 0.375, 123456789.0625, 0x1p30 + 1.5, 2147483647.5, -0x1p28 - 3.25}) {
    fpu::reset();
    const fpu::CosineSine result = fpu::cosine_sine(angle);
    // Ten times the error of the reduction, yet tight enough to notice an angle off by a single
    // double step, which is about 2.4e-7 just below 2^31.
    constexpr double reduction_error = 1e-11;
    EXPECT_NEAR(fpu::store_double(result.cosine), std::cos(angle), reduction_error) << angle;
    EXPECT_NEAR(fpu::store_double(result.sine), std::sin(angle), reduction_error) << angle;
    const fpu::Pending pending = fpu::take_pending();
    EXPECT_EQ(pending.lost_angles, 0U) << angle;
    EXPECT_EQ(pending.flags, 0) << angle;
  }
}

// What one interval between two service calls raised, settled as the next one starts.
struct SettleCase {
  const char* name;
  void (*arithmetic)();
  // The exit status: 0 when the run reaches its own end, otherwise 128 plus the last two digits of
  // the error number, so M6104 ends with 132.
  int status;
  std::string error;
};

void PrintTo(const SettleCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the last two digits of the error number. The result is used as a regular expression, so
// the text must hold no characters special to one.
std::string report(const char* number, const char* text) {
  return std::string{"\r\nrun-time error M61"} + number +
         ": MATH\r\n- floating-point error: " + text + "\r\n";
}

// One lost angle gives both lines, since one call computes the cosine and the sine.
const std::string tloss = "cos: TLOSS error\r\nsin: TLOSS error\r\n";

void lose_an_angle() {
  fpu::cosine_sine(0x1p32);
}

void give_an_unnormal_angle() {
  fpu::cosine_sine(from_fields<extended>(0x4027, 0x4000'0000'0000'0000));
}

void overflow_a_single() {
  fpu::store_single(extended{1e39});
}

void overflow_then_fail_to_convert() {
  // x too large for a single, then its conversion: the overflow came first.
  const float x = fpu::store_single(extended{1e39});
  // By now x is infinity, so this raises invalid within the same interval, and the report must
  // still name the overflow.
  fpu::to_coordinate(x);
}

void fail_to_convert() {
  fpu::to_coordinate(extended{1e30});
}

// Read at run time, so that no compiler folds the faulting division away.
volatile double zero = 0.0;
volatile double one = 1.0;

void divide_by_zero_after_a_lost_angle() {
  lose_an_angle();
  fpu::store_double(extended{one} / extended{zero});
}

// Zero by zero is an invalid operation, not a division by zero: 129 is expected, not 131.
void zero_by_zero() {
  fpu::store_double(extended{zero} / extended{zero});
}

class Settling : public testing::TestWithParam<SettleCase> {};

TEST_P(Settling, ReportsLostAnglesThenTheFaultAtTheNextService) {
  const SettleCase& c = GetParam();
  const auto run = [&c] {
    host::Settings settings;
    // Both output descriptors are standard error, the only stream that a death test compares.
    runtime::start_run(settings, host::open_none_display(),
                       {STDIN_FILENO, STDERR_FILENO, STDERR_FILENO});
    // The arithmetic only leaves its faults pending; the pixel is the next service call, where
    // they are settled. A fault ends the process before the exit with 0, while a lost angle alone
    // lets the run reach it.
    c.arithmetic();
    pc::_setpixel(0, 0);
    pc::exit(0);
  };
  // Anchored at both ends, so that a second report or any other output fails the case too.
  EXPECT_EXIT(run(), testing::ExitedWithCode(c.status), "^" + c.error + "$");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Settling,
    testing::Values(SettleCase{"lost_angle_alone_goes_on", lose_an_angle, 0, tloss},
                    SettleCase{"overflow", overflow_a_single, 132, report("04", "overflow")},
                    SettleCase{"overflow_before_the_failed_conversion",
                               overflow_then_fail_to_convert, 132, report("04", "overflow")},
                    SettleCase{"failed_conversion", fail_to_convert, 129, report("01", "invalid")},
                    SettleCase{"lost_angle_reported_before_the_fault",
                               divide_by_zero_after_a_lost_angle, 131,
                               tloss + report("03", "divide by 0")},
                    SettleCase{"zero_by_zero", zero_by_zero, 129, report("01", "invalid")},
                    SettleCase{"unnormal_angle_is_invalid_and_not_lost", give_an_unnormal_angle,
                               129, report("01", "invalid")}),
    [](const testing::TestParamInfo<SettleCase>& info) { return info.param.name; });

}  // namespace
