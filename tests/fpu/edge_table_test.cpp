// Every operation of the software model against the host's x87 unit on the edges of each
// format: every pair of edges for the binary operations, every edge for the rest.
#if defined(__x86_64__)

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/fpu/agreement.h"
#include "tests/fpu/operands.h"
#include "tests/fpu/x87_unit.h"

namespace {

using fpu::soft::Extended;
using fpu_agreement::Tally;
using fpu_operands::bias;
using fpu_operands::extended;
using fpu_operands::extended_edges;
using fpu_operands::integer_bit;

// The referee itself: each reversed form takes its operands in the order its name says.
TEST(X87Unit, ComputesEachFormInTheOrderItsNameSays) {
  const x87_unit::Bits five = x87_unit::load(5).value;
  const x87_unit::Bits three = x87_unit::load(3).value;
  // The operands differ, so a swap shows: 5 - 3 is 2, but 3 - 5 would be -2. All values here are
  // small integers, so results are exact and can be compared bit for bit.
  EXPECT_EQ(x87_unit::subtract(five, three).value, x87_unit::load(2).value);
  EXPECT_EQ(x87_unit::divide(x87_unit::load(6).value, three).value, x87_unit::load(2).value);
  // In the reversed forms the second argument is the left operand: 3 - 5 = -2 here, and 6 / 3 = 2
  // on the next line.
  EXPECT_EQ(x87_unit::subtract_from(five, 3.0f).value, x87_unit::load(-2).value);
  EXPECT_EQ(x87_unit::divide_into(three, 6.0).value, x87_unit::load(2).value);
  EXPECT_EQ(x87_unit::subtract_from(five, std::int16_t{7}).value, x87_unit::load(2).value);
  EXPECT_EQ(x87_unit::divide_into(three, 12).value, x87_unit::load(4).value);
  // Equality rather than a mask: a second flag raised beside the division by zero fails too.
  EXPECT_EQ(x87_unit::divide(five, 0.0f).flags, fpu::divide_by_zero_flag);
}

// The tallies themselves: one that checked no case has shown nothing, and fails.
TEST(Tally, FailsWhenNoCaseRan) {
  EXPECT_NONFATAL_FAILURE({ const Tally tally("nothing"); }, "no case was checked");
}

TEST(EdgeTable, ExtendedWithExtended) {
  const std::vector<Extended> edges = extended_edges();
  Tally tally("extended with extended");
  for (const Extended a : edges) {
    // The inner loop restarts from the first edge, so each pair comes in both orders, which
    // subtraction and division need, and each edge also meets itself.
    for (const Extended b : edges) {
      fpu_agreement::check_extended_pair(tally, a, b);
    }
  }
}

// Sums at every distance between the exponents, and beyond where the smaller is all sticky: the
// alignment keeps 63 bits below the larger's last one and jams the rest, so distances of 63 and
// 64, and 126 to 128, are where its words meet and its cap is.
TEST(EdgeTable, SumsAtEveryAlignmentDistance) {
  const std::uint64_t larger_significands[] = {integer_bit, 0xFFFF'FFFF'FFFF'FFFF,
                                               0xC000'0000'0000'0001, 0x8000'0000'0000'0001};
  const std::uint64_t smaller_significands[] = {integer_bit, 0xFFFF'FFFF'FFFF'FFFF,
                                                0x8000'0000'0000'0001, 0xC000'0000'0000'0000,
                                                0xFFFF'FFFF'0000'0000};
  Tally tally("alignment distances");
  for (const std::uint64_t larger : larger_significands) {
    for (const std::uint64_t smaller : smaller_significands) {
      for (int distance = 0; distance <= 140; ++distance) {
        for (const bool negative : {false, true}) {
          fpu_agreement::check_extended_pair(tally, extended(bias, larger),
                                             extended(bias - distance, smaller, negative));
        }
      }
    }
  }
}

// Operand is deduced from the vector's element type, so the list passed in decides which format
// check_mixed_pair sees; an int16 edge stays 16 bits wide.
template <typename Operand>
void check_every_pair(const char* name, const std::vector<Operand>& operands) {
  Tally tally(name);
  for (const Extended a : extended_edges()) {
    for (const Operand b : operands) {
      fpu_agreement::check_mixed_pair(tally, a, b);
    }
  }
}

TEST(EdgeTable, ExtendedWithSingle) {
  check_every_pair("extended with single", fpu_operands::single_edges());
}

TEST(EdgeTable, ExtendedWithDouble) {
  check_every_pair("extended with double", fpu_operands::double_edges());
}

TEST(EdgeTable, ExtendedWithInt16) {
  check_every_pair("extended with int16", fpu_operands::int16_edges());
}

TEST(EdgeTable, ExtendedWithInt32) {
  check_every_pair("extended with int32", fpu_operands::int32_edges());
}

// The edges include ties for both formats: 1 + 2^-24 lies midway between the singles 1 and 1 +
// 2^-23.
TEST(EdgeTable, StoresToSingleAndDouble) {
  Tally tally("stores");
  for (const Extended value : extended_edges()) {
    fpu_agreement::check_stores(tally, value);
  }
}

// Among the edges is 65636.5, whose integer part leaves 100 in its low 16 bits.
TEST(EdgeTable, ConversionToCoordinate) {
  Tally tally("to_coordinate");
  for (const Extended value : extended_edges()) {
    fpu_agreement::check_coordinate(tally, value);
  }
}

TEST(EdgeTable, LoadsFromEachFormat) {
  Tally tally("loads");
  // The loop variable's type picks the format; as a double, a signalling single would be quieted
  // by the widening before its check.
  for (const float value : fpu_operands::single_edges()) {
    fpu_agreement::check_load(tally, value);
  }
  for (const double value : fpu_operands::double_edges()) {
    fpu_agreement::check_load(tally, value);
  }
  for (const std::int16_t value : fpu_operands::int16_edges()) {
    fpu_agreement::check_load(tally, value);
  }
  for (const int value : fpu_operands::int32_edges()) {
    fpu_agreement::check_load(tally, value);
  }
}

TEST(EdgeTable, Negation) {
  Tally tally("negation");
  for (const Extended value : extended_edges()) {
    fpu_agreement::check_negation(tally, value);
  }
}

}  // namespace

#endif  // __x86_64__
