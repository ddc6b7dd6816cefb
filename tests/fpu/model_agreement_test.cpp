// The two models behind the contract, side by side on the same operands: the x87 model on the
// host's unit and the soft model must leave the same faults and the same counts pending for
// every conversion and every cosine and sine, and give the same coordinates and stores. (The
// referee tests hold the soft model to the unit one instruction at a time; this holds the x87
// model's own reading of the unit, its counts and its range test, to the soft model.)
#if defined(__x86_64__)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/fpu/contract.h"
#include "platform/services/fpu/soft/model.h"
#include "platform/services/fpu/x87/model.h"
#include "tests/fpu/operands.h"
#include "tests/fpu/x87_unit.h"

namespace {

using fpu::soft::Extended;
using Soft = fpu::soft::Model;
using X87 = fpu::x87::Model;
using fpu_operands::bias;
using fpu_operands::extended;
using fpu_operands::integer_bit;
using fpu_operands::text;

static_assert(fpu::ArithmeticModel<Soft>);
static_assert(fpu::ArithmeticModel<X87>);

long double on_the_unit(Extended value) {
  return x87_unit::to_long_double({value.sign_exponent(), value.significand()});
}

std::string text(const fpu::Pending& pending) {
  return "flags " + std::to_string(pending.flags) + ", lost angles " +
         std::to_string(pending.lost_angles) + ", failed conversions " +
         std::to_string(pending.failed_conversions);
}

bool same(const fpu::Pending& a, const fpu::Pending& b) {
  return a.flags == b.flags && a.lost_angles == b.lost_angles &&
         a.failed_conversions == b.failed_conversions;
}

// Each model's result of one operation with what it left pending, from a clean state.
template <typename Model, typename Operation>
auto outcome(Operation operation) {
  Model::reset();
  const auto value = operation();
  return std::pair{value, Model::take_pending()};
}

// The edges of every format, and the angles about the edge of the range, unsupported formats
// among them, which no number is.
std::vector<Extended> operands() {
  std::vector<Extended> values = fpu_operands::extended_edges();
  for (const Extended magnitude : {
           extended(bias + 31, integer_bit),            // 2^31: the largest angle
           extended(bias + 31, integer_bit | 1),        // one ulp beyond it
           extended(bias + 30, ~std::uint64_t{0}),      // just below it
           extended(bias + 31, 0x4000'0000'0000'0000),  // unnormals, at and beyond it
           extended(bias + 40, 0x4000'0000'0000'0000), extended(bias - 1, 0x0000'0000'0000'0001),
           extended(bias + 63, 0x7FFF'FFFF'FFFF'FFFF),  // an unnormal at the edge of 2^63
           extended(bias + 62, 0xFFFF'FFFF'FFFF'FFFE),  // 2^63 - 1
       }) {
    values.push_back(magnitude);
    values.push_back(fpu_operands::negated(magnitude));
  }
  return values;
}

TEST(ModelAgreement, ConversionsToCoordinatesCountTheSameFailures) {
  int differences = 0;
  for (const Extended value : operands()) {
    const auto soft = outcome<Soft>([&] { return Soft::to_coordinate(value); });
    const auto x87 = outcome<X87>([&] { return X87::to_coordinate(on_the_unit(value)); });
    if (soft.first != x87.first || !same(soft.second, x87.second)) {
      ADD_FAILURE() << "to_coordinate " << text(value) << "\n  soft " << soft.first << ", "
                    << text(soft.second) << "\n  x87  " << x87.first << ", " << text(x87.second);
      ++differences;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(ModelAgreement, StoresGiveTheSameBitsAndFaults) {
  for (const Extended value : operands()) {
    const auto soft_single = outcome<Soft>([&] { return Soft::store_single(value); });
    const auto x87_single = outcome<X87>([&] { return X87::store_single(on_the_unit(value)); });
    EXPECT_EQ(fpu::bit_cast<std::uint32_t>(soft_single.first),
              fpu::bit_cast<std::uint32_t>(x87_single.first))
        << text(value);
    EXPECT_TRUE(same(soft_single.second, x87_single.second)) << "store_single " << text(value);
    const auto soft_double = outcome<Soft>([&] { return Soft::store_double(value); });
    const auto x87_double = outcome<X87>([&] { return X87::store_double(on_the_unit(value)); });
    EXPECT_EQ(fpu::bit_cast<std::uint64_t>(soft_double.first),
              fpu::bit_cast<std::uint64_t>(x87_double.first))
        << text(value);
    EXPECT_TRUE(same(soft_double.second, x87_double.second)) << "store_double " << text(value);
  }
}

// The last bits of cosine and sine may differ between the models; which angles compute, which
// give 0 and 0, and what each leaves pending may not.
template <typename Angle>
void expect_same_range(const std::string& shown, Angle soft_angle, auto x87_angle) {
  const auto soft = outcome<Soft>([&] { return Soft::cosine_sine(soft_angle); });
  const auto x87 = outcome<X87>([&] { return X87::cosine_sine(x87_angle); });
  EXPECT_TRUE(same(soft.second, x87.second))
      << "cosine_sine " << shown << "\n  soft " << text(soft.second) << "\n  x87  "
      << text(x87.second);
  const bool soft_zeros =
      Soft::store_double(soft.first.cosine) == 0.0 && Soft::store_double(soft.first.sine) == 0.0;
  const bool x87_zeros = x87.first.cosine == 0.0L && x87.first.sine == 0.0L;
  EXPECT_EQ(soft_zeros, x87_zeros) << "cosine_sine " << shown;
  Soft::reset();
  X87::reset();
}

// A stored angle that is a signalling NaN is left out: the x87 model leaves it to the compiler
// whether an angle beyond range is loaded at all (and a load raises invalid), for forcing the
// load costs the plot a tenth of its speed. No stored value of the plot is one: a store quiets
// every NaN.
bool signalling(double value) {
  const auto bits = fpu::bit_cast<std::uint64_t>(value);
  return (bits & 0x7FF0'0000'0000'0000) == 0x7FF0'0000'0000'0000 &&
         (bits & 0x000F'FFFF'FFFF'FFFF) != 0 && (bits & 0x0008'0000'0000'0000) == 0;
}
bool signalling(float value) {
  const auto bits = fpu::bit_cast<std::uint32_t>(value);
  return (bits & 0x7F80'0000) == 0x7F80'0000 && (bits & 0x007F'FFFF) != 0 &&
         (bits & 0x0040'0000) == 0;
}

TEST(ModelAgreement, CosineAndSineTakeTheSameRangeAndCountTheSameLostAngles) {
  for (const Extended value : operands()) {
    expect_same_range(text(value), value, on_the_unit(value));
  }
  for (const double value : fpu_operands::double_edges()) {
    if (!signalling(value)) {
      expect_same_range(text(value), value, value);
    }
  }
  for (const float value : fpu_operands::single_edges()) {
    if (!signalling(value)) {
      expect_same_range(text(value), value, value);
    }
  }
  for (const double value : {0x1p31, -0x1p31, 0x1p31 + 0x1p-21, 0x1p40, -0x1p62}) {
    expect_same_range(text(value), value, value);
    expect_same_range(text(static_cast<float>(value)), static_cast<float>(value),
                      static_cast<float>(value));
  }
}

}  // namespace

#endif  // __x86_64__
