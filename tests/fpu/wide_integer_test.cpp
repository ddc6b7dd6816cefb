// The 64 × 64-bit product from 32-bit halves, which the soft model uses where a word is 32 bits,
// against the host's own 128-bit product: the same bits for the words where carries between the
// partial products run longest, and for random ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/services/fpu_soft_wide_integer.h"

namespace {

using fpu::soft::native_product;
using fpu::soft::product_by_halves;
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

// The build's choice is the one the tests of this binary run through.
TEST(ProductByHalves, TheModelUsesTheProductTheBuildAsked) {
#if defined(HYPOTROCHOID_FPU_PRODUCT_BY_HALVES)
  EXPECT_EQ(fpu::soft::uses_product_by_halves, HYPOTROCHOID_FPU_PRODUCT_BY_HALVES != 0);
#else
  EXPECT_EQ(fpu::soft::uses_product_by_halves, sizeof(void*) < 8);
#endif
}

}  // namespace
