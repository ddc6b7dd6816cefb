// The wide integers built from halves, which the soft model uses where a word is 32 bits, against
// the host's own 128-bit operations: the product from 32-bit halves for the words where carries
// between the partial products run longest and for random ones, and the shifts by every count.
// And the products of 128-bit fractions that cosine and sine take, against GMP's: the exact one
// to the bit, the ones cut short below it by no more than they allow.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/services/fpu/soft/wide_integer.h"
#include "tests/fpu/mpfr_referee.h"

namespace {

using fpu::soft::from_halves;
using fpu::soft::high_half;
using fpu::soft::low_half;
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

// The exact product of two 128-bit words by GMP, as four 64-bit words, the most significant first.
std::array<std::uint64_t, 4> gmp_product(Uint128 a, Uint128 b) {
  const std::array<std::uint64_t, 2> a_words = {high_half(a), low_half(a)};
  const std::array<std::uint64_t, 2> b_words = {high_half(b), low_half(b)};
  mpfr_referee::Integer x;
  mpfr_referee::Integer y;
  mpz_import(x.get(), 2, 1, sizeof(std::uint64_t), 0, 0, a_words.data());
  mpz_import(y.get(), 2, 1, sizeof(std::uint64_t), 0, 0, b_words.data());
  mpz_mul(x.get(), x.get(), y.get());
  std::array<std::uint64_t, 4> words{};
  std::size_t count = 0;
  std::array<std::uint64_t, 4> exported{};
  mpz_export(exported.data(), &count, 1, sizeof(std::uint64_t), 0, 0, x.get());
  // Exported without leading zero words: right-aligned here.
  for (std::size_t n = 0; n < count; ++n) {
    words[4 - count + n] = exported[n];
  }
  return words;
}

std::vector<Uint128> wide_words() {
  std::vector<Uint128> words = {0,
                                1,
                                ~Uint128{0},
                                ~Uint128{0} >> 1,
                                Uint128{1} << 127,
                                from_halves(0, ~std::uint64_t{0}),
                                from_halves(~std::uint64_t{0}, 0),
                                from_halves(0xFFFF'FFFF, 0xFFFF'FFFF'0000'0000),
                                from_halves(0xC90F'DAA2'2168'C234, 0xC4C6'628B'80DC'1CD1),
                                from_halves(0x9DE9'E64D'F22E'F2D2, 0x56E2'6CD9'808C'1AC8)};
  std::mt19937_64 random(0x5EED'0011);
  for (int i = 0; i < 20'000; ++i) {
    // Runs of ones in some limbs make the partial products' sums carry furthest.
    const std::uint64_t ones = i % 4 == 0 ? 0xFFFF'FFFF'FFFF'FFFF : i % 4 == 1 ? 0xFFFF'FFFF : 0;
    words.push_back(from_halves(random() | ones, random() | (ones << 32)));
  }
  return words;
}

TEST(WideProducts, AgreeWithGmpOrFallShortWithinTheirBounds) {
  const std::vector<Uint128> words = wide_words();
  constexpr Uint128 short_fractions_bound = (Uint128{1} << 34) + 3 * (Uint128{1} << 32) + 4;
  std::mt19937_64 random(0x5EED'0012);
  long failures = 0;
  const auto check = [&](Uint128 a, Uint128 b) {
    const std::array<std::uint64_t, 4> exact = gmp_product(a, b);
    const Uint128 exact_high = from_halves(exact[0], exact[1]);
    const fpu::soft::WideProduct wide = fpu::soft::multiply_exactly(a, b);
    const Uint128 fractions = fpu::soft::multiply_fractions(a, b);
    const Uint128 short_fractions = fpu::soft::multiply_fractions_96(a, b);
    const std::uint64_t high = fpu::soft::multiply_high(high_half(a), high_half(b));
    const std::uint64_t short_high = fpu::soft::multiply_high_short(high_half(a), high_half(b));
    const std::uint64_t exact_word = high_half(native_product(high_half(a), high_half(b)));
    const bool right = wide.high == exact_high && wide.low == from_halves(exact[2], exact[3]) &&
                       fractions <= exact_high && exact_high - fractions < 3 &&
                       short_fractions <= exact_high &&
                       exact_high - short_fractions < short_fractions_bound && high == exact_word &&
                       short_high <= exact_word && exact_word - short_high < 3;
    if (!right && ++failures <= 10) {
      ADD_FAILURE() << std::hex << high_half(a) << ":" << low_half(a) << " * " << high_half(b)
                    << ":" << low_half(b);
    }
  };
  for (std::size_t n = 0; n < 10; ++n) {  // every pair of the edge words
    for (std::size_t m = 0; m < 10; ++m) {
      check(words[n], words[m]);
    }
  }
  for (int i = 0; i < 200'000; ++i) {
    check(words[random() % words.size()], words[random() % words.size()]);
  }
  EXPECT_EQ(failures, 0);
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
