// The steps on two 64-bit words that the arithmetic takes, against the host's own 128-bit
// operations: the division in 32-bit digits (quotient and remainder, with the divisors and
// dividends whose digit estimates need each of their corrections), and the shifts within a word,
// the one that jams what it shifts out among them, at every count.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/services/fpu/soft/two_words.h"

namespace {

using fpu::soft::from_halves;
using fpu::soft::high_half;
using fpu::soft::low_half;
using fpu::soft::Uint128;
using fpu::soft::WordDivision;

// Whether the division in digits gives the host's quotient and remainder; reported if not.
bool divides_as_host(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  const Uint128 dividend = from_halves(high, low);
  const WordDivision by_halves = fpu::soft::divide_by_halves(high, low, divisor);
  const WordDivision native = fpu::soft::native_divide(high, low, divisor);
  const bool same = by_halves.quotient == low_half(dividend / divisor) &&
                    by_halves.remainder == low_half(dividend % divisor) &&
                    native.quotient == by_halves.quotient &&
                    native.remainder == by_halves.remainder;
  EXPECT_TRUE(same) << std::hex << high << ":" << low << " / " << divisor;
  return same;
}

// Divisors whose low digit is all ones make each digit's first estimate too large, by up to two;
// high words just below the divisor make the first estimate overflow a digit.
TEST(DivideByHalves, EdgeWords) {
  const std::vector<std::uint64_t> divisors = {
      0x8000'0000'0000'0000, 0x8000'0000'0000'0001, 0x8000'0000'FFFF'FFFF, 0x8000'0001'0000'0000,
      0xFFFF'FFFF'0000'0000, 0xFFFF'FFFF'FFFF'FFFF, 0xBD63'13ED'FFFF'FFFF, 0xA16E'D479'F9EB'7ABB,
      0x8413'CBCB'F0B6'DB33, 0xC90F'DAA2'2168'C234};
  const std::vector<std::uint64_t> lows = {0,
                                           1,
                                           0xFFFF'FFFF,
                                           0xFFFF'FFFF'0000'0000,
                                           0xFFFF'FFFF'FFFF'FFFF,
                                           0x8000'0000'0000'0000,
                                           0xD3AB'67A8'E48F'C6E7};
  for (const std::uint64_t divisor : divisors) {
    const std::vector<std::uint64_t> highs = {0,
                                              1,
                                              divisor >> 1,
                                              divisor - 1,
                                              divisor - 2,
                                              (divisor - 1) & 0xFFFF'FFFF'0000'0000,
                                              divisor - 0x1'0000'0000,
                                              0x7FFF'FFFF'FFFF'FFFF};
    for (const std::uint64_t high : highs) {
      for (const std::uint64_t low : lows) {
        divides_as_host(high, low, divisor);
      }
    }
  }
}

TEST(DivideByHalves, RandomWords) {
  std::mt19937_64 random(0x5EED'0020);
  for (int i = 0; i < 1'000'000; ++i) {
    std::uint64_t divisor = random() | 0x8000'0000'0000'0000;
    if (i % 3 == 0) {
      divisor |= 0xFFFF'FFFF;  // low digit all ones
    } else if (i % 3 == 1) {
      divisor &= 0xFFFF'FFFF'FFFF'FF00;  // or almost none, as from a single or a double
    }
    // Highs near the divisor as well as anywhere below it.
    const std::uint64_t high = i % 4 == 0 ? divisor - 1 - (random() & 0xFFFF) : random() % divisor;
    if (!divides_as_host(high, random(), divisor)) {
      return;
    }
  }
}

TEST(ShiftRightJamWithinWord, EveryCountOfEveryPattern) {
  const std::uint64_t words[] = {0,
                                 1,
                                 0x8000'0000'0000'0000,
                                 0x8000'0000'0000'0001,
                                 0xFFFF'FFFF'FFFF'FFFF,
                                 0xC000'0000'0000'0000,
                                 0x0123'4567'89AB'CDEF};
  for (const std::uint64_t word : words) {
    for (int count = 0; count < 64; ++count) {
      const std::uint64_t shifted_out = word & ((std::uint64_t{1} << count) - 1);
      const std::uint64_t expected = word >> count | (shifted_out != 0 ? 1 : 0);
      EXPECT_EQ(fpu::soft::shift_right_jam_within_word(word, count), expected)
          << std::hex << word << " >> " << std::dec << count;
    }
  }
}

TEST(ShiftLeftWithinWord, EveryCountOfEveryPattern) {
  const Uint128 patterns[] = {1, ~Uint128{0}, from_halves(0, 0x8000'0000'0000'0000),
                              from_halves(0x0123'4567'89AB'CDEF, 0xFEDC'BA98'7654'3210)};
  for (const Uint128 value : patterns) {
    for (int count = 0; count < 64; ++count) {
      EXPECT_TRUE(fpu::soft::shift_left_within_word(value, count) == value << count) << count;
    }
  }
}

}  // namespace
