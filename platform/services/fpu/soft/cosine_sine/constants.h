// The constants of the soft model's cosine and sine: 2/pi and pi/2 for the reduction, and the
// Taylor coefficients 1/n!, computed here at compile time to the widths the series keep.
#pragma once

#include <array>
#include <cstdint>

#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft::cosine_sine_constants {

// 2/pi to 192 bits, the top word first: with an angle of at most 2^31, whose significand has
// 64 bits, the product has 160 correct bits below the binary point, and no angle with a 64-bit
// significand up to 2^31 lies closer than 2^-68 quarter turns to a multiple of pi/2 (the
// continued fraction of 2/pi tells), so that the remainder keeps more than 90.
constexpr std::array<std::uint64_t, 3> two_over_pi = {0xA2F9'836E'4E44'1529, 0xFC27'57D1'F534'DDC0,
                                                      0xDB62'9599'3C43'9041};
// pi/2 as a fraction of 2^127, rounded to nearest.
constexpr Uint128 half_pi = from_halves(0xC90F'DAA2'2168'C234, 0xC4C6'628B'80DC'1CD1);
// The largest significand of an angle in [1/2, 1) below pi/4.
constexpr std::uint64_t quarter_pi_significand = 0xC90F'DAA2'2168'C234;

// 1/n! in units of 2^-scale, rounded to nearest.
constexpr Uint128 inverse_factorial(int n, int scale) {
  Uint128 factorial = 1;
  for (int k = 2; k <= n; ++k) {
    factorial *= static_cast<unsigned>(k);
  }
  // 2^scale = quotient * n! + remainder, without 2^128 itself.
  const Uint128 all_ones = scale == 128 ? ~Uint128{0} : (Uint128{1} << scale) - 1;
  Uint128 quotient = all_ones / factorial;
  Uint128 remainder = all_ones % factorial + 1;
  if (remainder == factorial) {
    ++quotient;
    remainder = 0;
  }
  return quotient + (2 * remainder >= factorial ? 1 : 0);
}

// Taylor series in r², to the terms whose successors lie below 2^-96 of the result for
// |r| <= pi/4: sin(r)/r to r^24/25!, cos(r) to r^26/26!. The terms from 1/15! and 1/16! on
// are below 2^-37, so 64 bits of them, in units that suit their size, keep the sum to 2^-100.
constexpr int head_terms = 6;
constexpr int tail_terms = 6;
constexpr int sine_tail_scale = 104;    // 1/15! is 2^-40.25
constexpr int cosine_tail_scale = 108;  // 1/16! is 2^-44.25

template <int first, int terms>
constexpr std::array<Uint128, terms> series_head() {
  std::array<Uint128, terms> coefficients{};
  for (int n = 0; n < terms; ++n) {
    coefficients[n] = inverse_factorial(first + 2 * n, 128);
  }
  return coefficients;
}

template <int first, int scale>
constexpr std::array<std::uint64_t, tail_terms> series_tail() {
  std::array<std::uint64_t, tail_terms> coefficients{};
  for (int n = 0; n < tail_terms; ++n) {
    coefficients[n] = static_cast<std::uint64_t>(inverse_factorial(first + 2 * n, scale));
  }
  return coefficients;
}

constexpr auto sine_head = series_head<3, head_terms>();            // 1/3! to 1/13!
constexpr auto sine_tail = series_tail<15, sine_tail_scale>();      // 1/15! to 1/25!
constexpr auto cosine_head = series_head<2, head_terms + 1>();      // 1/2! to 1/14!
constexpr auto cosine_tail = series_tail<16, cosine_tail_scale>();  // 1/16! to 1/26!

}  // namespace fpu::soft::cosine_sine_constants
