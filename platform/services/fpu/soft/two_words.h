// Steps on 128-bit significands that the four operations take, written on their two 64-bit
// words: where a word is 32 bits, the compiler's own 128-bit shifts by a count it does not know
// and its 128-bit division are calls to general routines of its run-time, far slower than the few
// 64-bit operations each step needs here. The shifts within a word serve every host; a 64-bit one
// keeps its own division.
#pragma once

#include <cstdint>

#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {

// A word shifted right by 0 to 63 places, every bit shifted out "jammed" into its lowest bit.
constexpr std::uint64_t shift_right_jam_within_word(std::uint64_t word, int count) {
  // The bits shifted out, at the top of a word; none when the count is 0.
  const std::uint64_t out = (word << 1) << (63 - count);
  return word >> count | (out != 0 ? 1 : 0);
}

// Shifts left by 0 to 63 places, without a branch.
constexpr Uint128 shift_left_within_word(Uint128 value, int count) {
  const std::uint64_t high = high_half(value);
  const std::uint64_t low = low_half(value);
  return from_halves(high << count | (low >> 1) >> (63 - count), low << count);
}

// A 128-bit value divided by a word whose top bit is set, where the quotient fits a word: the
// high word is below the divisor.
struct WordDivision {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

// Long division in 32-bit digits, each estimated from the top digit of the divisor by a 64-bit
// division and corrected, at most twice, from the next one (Knuth's algorithm D).
constexpr WordDivision divide_by_halves(std::uint64_t high, std::uint64_t low,
                                        std::uint64_t divisor) {
  constexpr std::uint64_t digit_base = std::uint64_t{1} << 32;
  constexpr std::uint64_t low_32 = digit_base - 1;
  const std::uint64_t divisor_high = divisor >> 32;
  const std::uint64_t divisor_low = divisor & low_32;
  // The next digit of the quotient of `partial` (below divisor × 2^32) and its next dividend
  // digit, and what remains, below the divisor.
  const auto next_digit = [&](std::uint64_t partial, std::uint64_t next) {
    std::uint64_t digit = partial / divisor_high;
    std::uint64_t estimate_remainder = partial - digit * divisor_high;
    // Too large if it overflows a digit or its product with the divisor's low digit exceeds what
    // remains; once the estimate's remainder overflows a digit, it no longer can be.
    const auto too_large = [&] {
      return digit >= digit_base || digit * divisor_low > (estimate_remainder << 32 | next);
    };
    if (too_large()) [[unlikely]] {
      --digit;
      estimate_remainder += divisor_high;
      if (estimate_remainder < digit_base && too_large()) {
        --digit;
      }
    }
    // Below the divisor, so exact in a word though both terms wrap.
    return WordDivision{digit, (partial << 32 | next) - digit * divisor};
  };
  const WordDivision upper = next_digit(high, low >> 32);
  const WordDivision lower = next_digit(upper.remainder, low & low_32);
  return WordDivision{upper.quotient << 32 | lower.quotient, lower.remainder};
}

constexpr WordDivision native_divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  const Uint128 dividend = from_halves(high, low);
  const std::uint64_t quotient = low_half(dividend / divisor);
  return WordDivision{quotient, low - quotient * divisor};
}

constexpr WordDivision divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
  if constexpr (wide_by_halves) {
    return divide_by_halves(high, low, divisor);
  } else {
    return native_divide(high, low, divisor);
  }
}

}  // namespace fpu::soft
