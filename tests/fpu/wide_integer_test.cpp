// The wide integers built from halves, which the soft model uses where a word is 32 bits, against
// the host's own 128-bit operations: the product from 32-bit halves for the words where carries
// between the partial products run longest and for random ones, and the shifts by every count.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/services/fpu_soft_wide_integer.h"

namespace {

using fpu::soft::from_halves;
using fpu::soft::native_product;
using fpu::soft::product_by_halves;
using fpu::soft::shift_left_by_halves;
using fpu::soft::shift_right_by_halves;
using fpu::soft::Uint128;

static_assert(product_by_halves(~std::uint64_t{0}, ~std::uint64_t{0}) ==
              native_product(~std::uint64_t{0}, ~std::uint64_t{0}));

void expect_same_product(std::uint64_t a, std::uint64_t b) {
  const Uint128 by_halves = product_by_halves(a, b);
  const Uint128 native = native_product(a, b);
  EXPECT_TRUE(by_halves == native) << std::hex << a << " * " << b;
}

TEST(ProductByHalves, EdgeWords) {
  const std::vector<std::uint64_t> words = {0,
                                            1,
                                            2,
                                            0xFFFF'FFFF,
                                            0x1'0000'0000,
                                            0x1'0000'0001,
                                            0xFFFF'FFFF'0000'0000,
                                            0x0000'0000'FFFF'FFFF,
                                            0x8000'0000'0000'0000,
                                            0x8000'0000'0000'0001,
                                            0x7FFF'FFFF'FFFF'FFFF,
                                            0xFFFF'FFFF'FFFF'FFFF,
                                            0xFFFF'FFFF'FFFF'FFFE,
                                            0x8000'0000'8000'0000,
                                            0xC90F'DAA2'2168'C234,
                                            0xA2F9'836E'4E44'1529};
  for (const std::uint64_t a : words) {
    for (const std::uint64_t b : words) {
      expect_same_product(a, b);
    }
  }
}

TEST(ProductByHalves, RandomWords) {
  std::mt19937_64 random(0x5EED'0010);
  for (int i = 0; i < 1'000'000; ++i) {
    // Words with long runs of ones make the middle sums carry.
    const std::uint64_t a = random() | (i % 3 == 0 ? 0xFFFF'FFFF'0000'0000 : 0);
    const std::uint64_t b = random() | (i % 5 == 0 ? 0x0000'0000'FFFF'FFFF : 0);
    if (product_by_halves(a, b) != native_product(a, b)) {
      expect_same_product(a, b);
      return;
    }
  }
}

TEST(ShiftsByHalves, EveryCountOfEveryPattern) {
  const Uint128 patterns[] = {1,
                              ~Uint128{0},
                              from_halves(0x8000'0000'0000'0000, 0),
                              from_halves(0, 0xFFFF'FFFF'FFFF'FFFF),
                              from_halves(0x0123'4567'89AB'CDEF, 0xFEDC'BA98'7654'3210),
                              from_halves(0xC90F'DAA2'2168'C234, 0xC4C6'628B'80DC'1CD1)};
  for (const Uint128 value : patterns) {
    for (int count = 0; count < 128; ++count) {
      EXPECT_TRUE(shift_left_by_halves(value, count) == value << count) << "left " << count;
      EXPECT_TRUE(shift_right_by_halves(value, count) == value >> count) << "right " << count;
    }
  }
}

// The build's choice is the one the tests of this binary run through.
TEST(WideByHalves, TheModelUsesWhatTheBuildAsked) {
#if defined(HYPOTROCHOID_FPU_WIDE_BY_HALVES)
  EXPECT_EQ(fpu::soft::wide_by_halves, HYPOTROCHOID_FPU_WIDE_BY_HALVES != 0);
#else
  EXPECT_EQ(fpu::soft::wide_by_halves, sizeof(void*) < 8);
#endif
}

}  // namespace
