// The model's stand-in for the status word: sticky flags and counts, read and cleared together,
// and nothing raised by what passes silently (underflow, inexact results, denormal operands).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/services/fpu/soft/model.h"

namespace {

using fpu::soft::Extended;

// Provokes single faults, harmless operations and mixed sequences on the soft model, then checks
// what it has recorded through pending() and take_pending(). The record belongs to Model itself
// rather than to a value, so it carries over from one operation, and one test, to the next. The
// tests therefore call reset() before the operations they measure, except the last, which leaves
// faults behind first to show that reset() drops them.
constexpr int bias = 16383;
// 2^-16382: a third of it is still a denormal, while 2^-70 times it is 2^-16452, under half the
// smallest denormal (2^-16445), and so rounds to zero.
const Extended smallest_normal = Extended::from_bits(1, std::uint64_t{1} << 63);
// Just below 2^16384, so doubling it by product or by sum must overflow.
const Extended largest = Extended::from_bits(0x7FFE, ~std::uint64_t{0});

struct Raising {
  const char* name;
  std::function<void()> operation;
  // Initialised in the order flags, lost angles, failed conversions: {0, 1, 0} is one lost angle
  // with no flag raised.
  fpu::Pending expected;
};

TEST(Pending, EachFaultAndCountIsPendingUntilTaken) {
  // A failed conversion shows up twice, as the invalid flag and as a count, whereas a lost angle
  // is only counted.
  const Raising cases[] = {
      {"0 / 0", [] { (void)(Extended{0} / 0); }, {fpu::invalid_flag, 0, 0}},
      {"1 / 0", [] { (void)(Extended{1} / 0); }, {fpu::divide_by_zero_flag, 0, 0}},
      {"largest * 2", [] { (void)(largest * 2); }, {fpu::overflow_flag, 0, 0}},
      {"store of 2^128 to a single",
       [] {
         (void)fpu::soft::Model::store_single(
             Extended::from_bits(bias + 128, std::uint64_t{1} << 63));
       },
       {fpu::overflow_flag, 0, 0}},
      {"an angle of 2^40", [] { (void)fpu::soft::Model::cosine_sine(0x1p40); }, {0, 1, 0}},
      {"a coordinate of 2^63",
       [] {
         (void)fpu::soft::Model::to_coordinate(
             Extended::from_bits(bias + 63, std::uint64_t{1} << 63));
       },
       {fpu::invalid_flag, 0, 1}},
  };
  for (const Raising& c : cases) {
    // Without this, faults left by an earlier case or test would be mixed into this one's exact
    // comparison.
    fpu::soft::Model::reset();
    ASSERT_FALSE(fpu::soft::Model::pending()) << c.name;
    c.operation();
    EXPECT_TRUE(fpu::soft::Model::pending()) << c.name;
    const fpu::Pending taken = fpu::soft::Model::take_pending();
    EXPECT_EQ(taken.flags, c.expected.flags) << c.name;
    EXPECT_EQ(taken.lost_angles, c.expected.lost_angles) << c.name;
    EXPECT_EQ(taken.failed_conversions, c.expected.failed_conversions) << c.name;
    EXPECT_FALSE(fpu::soft::Model::pending()) << c.name << ": still pending once taken";
    const fpu::Pending again = fpu::soft::Model::take_pending();
    // The bitwise or is zero only if all three fields are, so one check covers them.
    EXPECT_EQ(again.flags | again.lost_angles | again.failed_conversions, 0u) << c.name;
  }
}

TEST(Pending, WhatPassesSilentlyRaisesNothing) {
  // Some entries sit just inside a limit: -2^63 converts although +2^63 fails, and an angle of
  // 2^31 is accepted although 1e10 is counted as lost.
  const std::function<void()> silent[] = {
      [] { (void)(smallest_normal / 3); },                             // underflow to a denormal
      [] { (void)(smallest_normal * Extended{0x1p-70}); },             // underflow to zero
      [] { (void)(Extended{1} / 3); },                                 // inexact
      [] { (void)(Extended::from_bits(0, 1) + 1); },                   // a denormal operand
      [] { (void)fpu::soft::Model::store_single(Extended{1e-300}); },  // a store that underflows
      [] { (void)fpu::soft::Model::to_coordinate(Extended{-2.5}); },
      [] {
        (void)fpu::soft::Model::to_coordinate(
            -Extended::from_bits(bias + 63, std::uint64_t{1} << 63));
      },
      [] { (void)fpu::soft::Model::cosine_sine(0x1p31); },
      [] {
        (void)fpu::soft::Model::cosine_sine(HUGE_VAL);
      },  // an infinity came from a fault before
      [] { (void)(Extended{HUGE_VAL} + 1); },
      [] { (void)-Extended::from_bits(0x7FFF, (std::uint64_t{1} << 63) | 1); },  // fchs of a NaN
  };
  for (const auto& operation : silent) {
    fpu::soft::Model::reset();
    operation();
    EXPECT_FALSE(fpu::soft::Model::pending());
  }
}

TEST(Pending, FlagsAndCountsAccumulateUntilTaken) {
  fpu::soft::Model::reset();
  (void)(Extended{1} / 0);
  (void)(Extended{1} + 1);  // raises nothing and clears nothing
  (void)(largest + largest);
  (void)fpu::soft::Model::to_coordinate(Extended{HUGE_VAL});
  (void)fpu::soft::Model::to_coordinate(Extended{1e300});
  (void)fpu::soft::Model::cosine_sine(1e10);
  (void)fpu::soft::Model::cosine_sine(-1e10f);
  (void)fpu::soft::Model::cosine_sine(Extended{1e10});
  const fpu::Pending taken = fpu::soft::Model::take_pending();
  // Flags merge by kind, so the two failed conversions leave one invalid bit but a count of 2.
  EXPECT_EQ(taken.flags, fpu::divide_by_zero_flag | fpu::overflow_flag | fpu::invalid_flag);
  EXPECT_EQ(taken.failed_conversions, 2u);
  EXPECT_EQ(taken.lost_angles, 3u);
}

TEST(Pending, ResetClearsEverything) {
  (void)(Extended{0} / 0);
  (void)fpu::soft::Model::cosine_sine(1e10);
  (void)fpu::soft::Model::to_coordinate(Extended{1e300});
  // By now the invalid flag and both counts are set, so each field has something to clear.
  fpu::soft::Model::reset();
  EXPECT_FALSE(fpu::soft::Model::pending());
  const fpu::Pending taken = fpu::soft::Model::take_pending();
  EXPECT_EQ(taken.flags | taken.lost_angles | taken.failed_conversions, 0u);
}

}  // namespace
