// Every operation of the software model against the host's x87 unit on random bit patterns,
// each test from a fixed seed.
#if defined(__x86_64__)

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/fpu/agreement.h"
#include "tests/fpu/operands.h"

namespace {

using fpu::soft::Extended;
using fpu_agreement::Tally;
using fpu_operands::RandomOperands;

// Draws operands from a seeded generator and hands them to check functions that compare the soft
// model with the x87 unit. Each test builds its own generator and passes one tally to every check
// in its loop, so no test depends on another having run. A draw advances the generator, so adding
// or moving one changes the operands that follow it.
constexpr int pairs = 300'000;
constexpr int values = 300'000;

TEST(RandomBits, ExtendedWithExtended) {
  RandomOperands random(0x5EED'0001);
  Tally tally("extended with extended");
  for (int i = 0; i < pairs; ++i) {
    // The first operand needs a name because the second is drawn in relation to it.
    const Extended a = random.extended_value();
    fpu_agreement::check_extended_pair(tally, a, random.extended_beside(a));
  }
}

TEST(RandomBits, ExtendedWithSingle) {
  RandomOperands random(0x5EED'0002);
  Tally tally("extended with single");
  for (int i = 0; i < pairs; ++i) {
    fpu_agreement::check_mixed_pair(tally, random.extended_value(), random.single_value());
  }
}

TEST(RandomBits, ExtendedWithDouble) {
  RandomOperands random(0x5EED'0003);
  Tally tally("extended with double");
  for (int i = 0; i < pairs; ++i) {
    fpu_agreement::check_mixed_pair(tally, random.extended_value(), random.double_value());
  }
}

TEST(RandomBits, ExtendedWithIntegers) {
  RandomOperands random(0x5EED'0004);
  Tally tally("extended with integers");
  for (int i = 0; i < pairs; ++i) {
    // Each integer width gets a fresh extended operand, so the loop checks 600,000 pairs.
    fpu_agreement::check_mixed_pair(tally, random.extended_value(), random.int16_value());
    fpu_agreement::check_mixed_pair(tally, random.extended_value(), random.int32_value());
  }
}

TEST(RandomBits, StoresToSingleAndDouble) {
  RandomOperands random(0x5EED'0005);
  Tally tally("stores");
  for (int i = 0; i < values; ++i) {
    fpu_agreement::check_stores(tally, random.extended_value());
  }
}

TEST(RandomBits, ConversionToCoordinate) {
  RandomOperands random(0x5EED'0006);
  Tally tally("to_coordinate");
  for (int i = 0; i < values; ++i) {
    // Most below 2^64, where truncation and the edge at 2^63 are.
    const Extended value =
        random.chance(30)
            ? random.extended_value()
            : fpu_operands::extended(fpu_operands::bias + random.between(-2, 65),
                                     fpu_operands::integer_bit | random.significand_bits(),
                                     random.chance(50));
    // The constructed values have their leading significand bit set and exponents from -2 upward,
    // so they start at 2^-2 = 0.25, which truncates to 0, and go past the edge at 2^63.
    fpu_agreement::check_coordinate(tally, value);
  }
}

TEST(RandomBits, LoadsAndNegation) {
  RandomOperands random(0x5EED'0007);
  Tally tally("loads and negation");
  for (int i = 0; i < values; ++i) {
    fpu_agreement::check_load(tally, random.single_value());
    // Raw patterns reach NaNs directly: an all-ones exponent turns up in 1 of 256 uniform single
    // patterns, about 1,170 in 300,000, and in 1 of 2048 double patterns, about 146.
    fpu_agreement::check_load(
        tally, fpu_operands::single_from_bits(static_cast<std::uint32_t>(random.bits())));
    fpu_agreement::check_load(tally, random.double_value());
    fpu_agreement::check_load(tally, fpu_operands::double_from_bits(random.bits()));
    fpu_agreement::check_load(tally, random.int16_value());
    fpu_agreement::check_load(tally, random.int32_value());
    fpu_agreement::check_negation(tally, random.extended_value());
  }
}

}  // namespace

#endif  // __x86_64__
