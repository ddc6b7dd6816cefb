// The short width's table: the sine and cosine of j/16 for j = 1 to 12, the points it steps to
// before its short series (the largest remainder, pi/4, lies below 13/16). Each to 96 bits, the
// width its products keep, rounded to nearest; computed here at compile time, 288 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft::cosine_sine_table {

constexpr int points = 12;
constexpr int point_shift = 124;  // j is a remainder's bits from 2^-4 up, as a fraction of 2^128

struct Points {
  std::array<std::uint64_t, points> sine_high{};
  std::array<std::uint32_t, points> sine_low{};
  std::array<std::uint64_t, points> cosine_high{};
  std::array<std::uint32_t, points> cosine_low{};
};

// The sine (odd) or cosine (even) of j/16 from its Taylor series, in units of 2^-120 so that a
// term times j² cannot overflow: each term the last times j² / (256 n (n + 1)), cut to the unit,
// so that the sum lies within 20 units, far below the 2^-97 to which it is rounded.
constexpr Uint128 taylor(int j, int first) {
  const auto square = static_cast<unsigned>(j * j);
  Uint128 term = first == 0 ? Uint128{1} << 120 : (Uint128{1} << 116) * static_cast<unsigned>(j);
  Uint128 sum = 0;
  bool subtract = false;
  for (int n = first; term != 0; n += 2) {
    sum = subtract ? sum - term : sum + term;
    subtract = !subtract;
    term = term * square / static_cast<unsigned>(256 * (n + 1) * (n + 2));
  }
  return sum << 8;
}

constexpr Uint128 to_96_bits(Uint128 value) {
  return (value + (Uint128{1} << 31)) >> 32 << 32;
}

constexpr Points computed_points() {
  Points table;
  for (int j = 1; j <= points; ++j) {
    const Uint128 sine = to_96_bits(taylor(j, 1));
    const Uint128 cosine = to_96_bits(taylor(j, 0));
    table.sine_high[j - 1] = high_half(sine);
    table.sine_low[j - 1] = static_cast<std::uint32_t>(low_half(sine) >> 32);
    table.cosine_high[j - 1] = high_half(cosine);
    table.cosine_low[j - 1] = static_cast<std::uint32_t>(low_half(cosine) >> 32);
  }
  return table;
}

inline constexpr Points table = computed_points();

constexpr Uint128 sine_at(int j) {
  return from_halves(table.sine_high[j - 1], std::uint64_t{table.sine_low[j - 1]} << 32);
}
constexpr Uint128 cosine_at(int j) {
  return from_halves(table.cosine_high[j - 1], std::uint64_t{table.cosine_low[j - 1]} << 32);
}

}  // namespace fpu::soft::cosine_sine_table
