// The short width's steps, for where a word is 32 bits: the angle less the nearest multiple of
// pi/2 with pi/2 to 2^-128, the remainder split at a point j/16 of the table (table.h) into
// j/16 + d with d below 2^-4, and short series in d² for the sine and cosine of d, each word of
// them at the scale that keeps it below 2^64. Every quantity is a fraction of 2^128 unless its
// name gives another scale: square_72 is d² in units of 2^-72.
#pragma once

#include <cstdint>

#include "platform/services/fpu/soft/cosine_sine/constants.h"
#include "platform/services/fpu/soft/cosine_sine/table.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft::cosine_sine_short {

// The product of a 128-bit word and one below 2^32, modulo 2^128: four 32 × 32-bit multiplies.
constexpr Uint128 times_small(Uint128 a, std::uint64_t small) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t p0 = (low_half(a) & low_32) * small;
  const std::uint64_t p1 = (low_half(a) >> 32) * small;
  const std::uint64_t p2 = (high_half(a) & low_32) * small;
  const std::uint64_t p3 = (high_half(a) >> 32) * small;
  const std::uint64_t low = p0 + (p1 << 32);
  const std::uint64_t high = p2 + (p3 << 32) + (p1 >> 32) + (low < p0 ? 1 : 0);
  return from_halves(high, low);
}

// 1/n! in units of 2^-scale, rounded to nearest, in one word.
constexpr std::uint64_t coefficient(int n, int scale) {
  return static_cast<std::uint64_t>(cosine_sine_constants::inverse_factorial(n, scale));
}

// 1/n! - d²/(n+2)! + d⁴/(n+4)! - d⁶/(n+6)! + d⁸/(n+8)!, as
// (1/n! - d²/(n+2)!) + d⁴ (1/(n+4)! - d²/(n+6)! + d⁴/(n+8)!), so that its chain of products is
// short; in units of 2^-scale, from d² and d⁴ in units of 2^-72 and 2^-80.
template <int n, int scale>
constexpr std::uint64_t tail_polynomial(std::uint64_t square_72, std::uint64_t fourth_80) {
  const std::uint64_t low =
      coefficient(n, scale) - multiply_high_short(square_72, coefficient(n + 2, scale - 8));
  const std::uint64_t high = coefficient(n + 4, scale - 16) -
                             multiply_high_by_small(square_72, coefficient(n + 6, scale - 24)) +
                             multiply_high_by_small(fourth_80, coefficient(n + 8, scale - 32));
  return low + multiply_high_short(fourth_80, high);
}

// The sine's: sin(d)/d = 1 - d² (1/3! - d² p), p = 1/5! - d²/7! + d⁴/9! - d⁶/11! + d⁸/13!.
// Returns d² p in units of 2^-78.
constexpr std::uint64_t sine_tail(std::uint64_t square_72, std::uint64_t fourth_80) {
  return multiply_high_short(square_72, tail_polynomial<5, 70>(square_72, fourth_80));
}

// The cosine's: 1 - cos(d) = d²/2 - d⁴ q, q = 1/4! - d²/6! + d⁴/8! - d⁶/10! + d⁸/12!. Returns
// d⁴ q in units of 2^-84.
constexpr std::uint64_t cosine_tail(std::uint64_t square_72, std::uint64_t fourth_80) {
  return multiply_high_short(fourth_80, tail_polynomial<4, 68>(square_72, fourth_80));
}

struct OfD {
  Uint128 sine;     // sin(d)
  Uint128 deficit;  // 1 - cos(d)
};

// d below 2^-4.
constexpr OfD of_d(Uint128 d) {
  const Uint128 d_132 = d << 4;
  const Uint128 square_136 = multiply_fractions_96(d_132, d_132);
  const std::uint64_t square_72 = high_half(square_136);
  const std::uint64_t fourth_80 = multiply_high_short(square_72, square_72);
  const Uint128 sine_factor = cosine_sine_constants::inverse_factorial(3, 128) -
                              (Uint128{sine_tail(square_72, fourth_80)} << 50);
  const Uint128 cube_140 = multiply_fractions_96(d_132, square_136);
  const Uint128 sine = d - (multiply_fractions_96(cube_140, sine_factor) >> 12);
  const Uint128 deficit_136 =
      (square_136 >> 1) - (Uint128{cosine_tail(square_72, fourth_80)} << 52);
  return OfD{sine, deficit_136 >> 8};
}

struct Turned {
  Uint128 sine;
  Uint128 cosine;
};

// The sine and cosine of c + d from those of c, s and k, with three products where the rotation
// takes four: with D = 1 - cos(d), sin(c + d) = s + k (D + sin d) - D (k + s - 1) - D and
// cos(c + d) = k - s (sin d - D) - D (k + s - 1) - D, each sum modulo 2^128 (so modulo 1).
constexpr Turned turned(Uint128 s, Uint128 k, const OfD& of_d) {
  const Uint128 both = multiply_fractions_96(of_d.deficit, k + s);
  const Uint128 by_cosine = multiply_fractions_96(k, of_d.deficit + of_d.sine);
  const Uint128 by_sine = multiply_fractions_96(s, of_d.sine - of_d.deficit);
  return Turned{s + by_cosine - both - of_d.deficit, k - by_sine - both - of_d.deficit};
}

// The angles it takes: from 2^-13 up, and with the integer bit set.
constexpr int lowest_exponent = -13;

struct Evaluation {
  unsigned quadrant;  // k modulo 4
  bool negative;      // whether r is
  Turned of_r;        // the sine of |r| and the cosine of r
};

// |angle| = significand 2^(exponent - 63), the significand's top bit set, from 2^-13 to 2^31.
constexpr Evaluation evaluate(std::uint64_t significand, int exponent) {
  using cosine_sine_constants::half_pi;
  using cosine_sine_constants::two_over_pi;
  // k, the nearest multiple of pi/2, or its neighbour within 2^-29 quarter turns of halfway.
  std::uint64_t multiple = 0;
  if (exponent >= -1) {
    const std::uint64_t quarter_turns = multiply_high_short(significand, two_over_pi[0]);
    multiple = ((quarter_turns >> (62 - exponent)) + 1) >> 1;
  }
  // r = |angle| - k pi/2 in units of 2^-127 modulo 2^128, so modulo 2: within pi/4 and a
  // little either way.
  const Uint128 remainder =
      shift_left(Uint128{significand}, exponent + 64) - times_small(half_pi, multiple);
  const bool negative = (high_half(remainder) >> 63) != 0;
  const Uint128 magnitude = (negative ? 0 - remainder : remainder) << 1;
  const auto point =
      static_cast<int>(high_half(magnitude) >> (cosine_sine_table::point_shift - 64));
  const OfD of_d =
      cosine_sine_short::of_d(magnitude & ((Uint128{1} << cosine_sine_table::point_shift) - 1));
  Turned of_r{of_d.sine, 0 - of_d.deficit};
  if (point != 0) {
    of_r = turned(cosine_sine_table::sine_at(point), cosine_sine_table::cosine_at(point), of_d);
  }
  return Evaluation{static_cast<unsigned>(multiple) & 3, negative, of_r};
}

// How far evaluate's results lie from the true sine of |r| and cosine of r, bounded above (every
// bound here is "less than"), in units of 2^-128, then in units of their significands' last
// place at 128 bits, where the vouching compares them.
//
// The sums modulo 2^128 are those of values within (0, 1) and far from its ends, and every word
// shifted up fits. The remainder: pi/2 to half a unit of 2^-127, times k below 2^31; sine and
// cosine move by no more than r does, whichever side of a point it lies. The table: its entries
// to half of 2^-96.
constexpr Uint128 reduction_error = Uint128{1} << 31;
constexpr Uint128 table_error = Uint128{1} << 31;
constexpr Uint128 product_error = (Uint128{1} << 34) + 3 * (Uint128{1} << 32) + 4;
// The tails, from d² short by 1.01 at 2^-72 and d⁴ so by 5.02 at 2^-80: each part off by its
// coefficients' rounding (1/2 each, times d² 2^8 or d⁴ 2^16, below 1, past the first) and its
// products' shortfalls (2 or 3 each), and by the errors of what it multiplies, at most the same
// number of units at the product's scale; 4 and 5.5 units for the parts, 12.5 for the sum, and
// then the last product's; in units of 2^-78 and 2^-84.
constexpr std::uint64_t sine_tail_error = 17;
constexpr std::uint64_t cosine_tail_error = 19;
// The series' first terms left out, d^14/15! of sin(d)/d and d^14/14! of 1 - cos(d): below
// 2^-96.25 and 2^-92.35 for d below 2^-4.
constexpr Uint128 sine_truncation = Uint128{1} << 32;
constexpr Uint128 cosine_truncation = Uint128{1} << 36;

// 1 - cos(d): the square's shortfall halved, the shifts', the tail's and the truncation.
constexpr Uint128 deficit_error =
    (product_error >> 9) + 2 + (Uint128{cosine_tail_error} << 44) + cosine_truncation;
// sin(d) = d - d³ (1/3! - d² p): a part that stays as it is, from the last two products (7/6 of a
// shortfall at 2^-140) and the shift, and one in proportion to d, d times this: the square's
// shortfall (at 2^-136, times 1/3! at most), the factor's (its tail's error at 2^-78, times
// d² < 2^-8), the truncation.
constexpr Uint128 sine_fixed_error = (product_error >> 11) + 2;
constexpr Uint128 factor_error = (Uint128{sine_tail_error} << 50) + 1;
constexpr Uint128 sine_relative_error =
    (product_error >> 8) + (factor_error >> 8) + 1 + sine_truncation;

// In units of the last place. Where j = 0 the sine is sin(d), below 2^-most_leading_zeros, so
// that its fixed errors count 2^most_leading_zeros times, and d lies within 1/512 of it; the
// cosine, 1 - D, is above 1/2.
constexpr int most_leading_zeros = 12;
constexpr Uint128 sine_without_point =
    ((reduction_error + sine_fixed_error) << most_leading_zeros) + sine_relative_error +
    (sine_relative_error >> 9);
constexpr Uint128 cosine_without_point = deficit_error + reduction_error;
// Where j > 0 the sine, s + k (D + sin d) - D (k + s - 1) - D, is above sin(1/16) > 2^-4.01, so
// that fixed errors count at most 2^4.01 < 32 times: the table's (s's, and k's times below 2^-3.9
// and 2^-9), the products', the remainder's and sin(d)'s. D's error counts s times in all, s
// within 1/cos(1/16) < 1 + 1/256 of the sine's size; sin(d)'s proportional one k d times, k d
// within 1/512 of it.
constexpr Uint128 sine_at_point =
    ((2 * table_error + 2 * product_error + 2 + reduction_error + sine_fixed_error) << 5) +
    deficit_error + (deficit_error >> 8) + sine_relative_error + (sine_relative_error >> 9);
// The cosine, k - s (sin d - D) - D (k + s - 1) - D, above 1/2: the table's, the products', the
// remainder's, sin(d)'s s times (its proportional part below d < 2^-4 of it) and D's k times.
constexpr Uint128 cosine_at_point = 2 * table_error + 2 * product_error + 2 + reduction_error +
                                    sine_fixed_error + (sine_relative_error >> 4) + deficit_error;

constexpr Uint128 largest_of(Uint128 a, Uint128 b) {
  return a > b ? a : b;
}
constexpr Uint128 evaluation_error =
    largest_of(largest_of(sine_without_point, cosine_without_point),
               largest_of(sine_at_point, cosine_at_point));
static_assert(evaluation_error < (Uint128{1} << 49));

}  // namespace fpu::soft::cosine_sine_short
