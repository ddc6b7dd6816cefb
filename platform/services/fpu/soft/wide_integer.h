// The soft model's wide integers: 128-bit significands and products, the shared steps on them
// that every operation needs (the halves, the leading zeros, the shift right that keeps a trace
// of what it shifts out), and the products of 128-bit fractions that cosine and sine take, exact
// and cut short.
#pragma once

#include <bit>
#include <cstdint>

namespace fpu::soft {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t high_half(Uint128 value) {
  return static_cast<std::uint64_t>(value >> 64);
}
constexpr std::uint64_t low_half(Uint128 value) {
  return static_cast<std::uint64_t>(value);
}
constexpr Uint128 from_halves(std::uint64_t high, std::uint64_t low) {
  return Uint128{high} << 64 | low;
}

// Where a word is 32 bits (WebAssembly's wasm32, say) the compiler makes a 128-bit product, and a
// 128-bit shift by a count it does not know, a call to a general routine of its run-time. There
// the model builds them from 64-bit operations instead: the same bits either way. The build may
// force these on a 64-bit host, to test them.
#if defined(HYPOTROCHOID_FPU_WIDE_BY_HALVES)
constexpr bool wide_by_halves = HYPOTROCHOID_FPU_WIDE_BY_HALVES != 0;
#else
constexpr bool wide_by_halves = __SIZEOF_POINTER__ < 8;
#endif

// The full product of two 64-bit words from four 32 × 32-bit partial products, each one 64-bit
// multiply.
constexpr Uint128 product_by_halves(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t a_low = a & low_32;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & low_32;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  // Below 3 × 2^32: no carry is lost.
  const std::uint64_t middle = (low_low >> 32) + (low_high & low_32) + (high_low & low_32);
  const std::uint64_t high = a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
  return from_halves(high, middle << 32 | (low_low & low_32));
}

constexpr Uint128 native_product(std::uint64_t a, std::uint64_t b) {
  return Uint128{a} * b;
}

constexpr Uint128 product(std::uint64_t a, std::uint64_t b) {
  if constexpr (wide_by_halves) {
    return product_by_halves(a, b);
  } else {
    return native_product(a, b);
  }
}

// Shifts by 0 to 127 places from shifts of the 64-bit halves.
constexpr Uint128 shift_left_by_halves(Uint128 value, int count) {
  const std::uint64_t high = high_half(value);
  const std::uint64_t low = low_half(value);
  if (count >= 64) {
    return from_halves(low << (count - 64), 0);
  }
  if (count == 0) {
    return value;
  }
  return from_halves(high << count | low >> (64 - count), low << count);
}

constexpr Uint128 shift_right_by_halves(Uint128 value, int count) {
  const std::uint64_t high = high_half(value);
  const std::uint64_t low = low_half(value);
  if (count >= 64) {
    return high >> (count - 64);
  }
  if (count == 0) {
    return value;
  }
  return from_halves(high >> count, low >> count | high << (64 - count));
}

// By 0 to 127 places.
constexpr Uint128 shift_left(Uint128 value, int count) {
  if constexpr (wide_by_halves) {
    return shift_left_by_halves(value, count);
  } else {
    return value << count;
  }
}

constexpr Uint128 shift_right(Uint128 value, int count) {
  if constexpr (wide_by_halves) {
    return shift_right_by_halves(value, count);
  } else {
    return value >> count;
  }
}

constexpr int leading_zeros(Uint128 value) {
  const auto high = high_half(value);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low_half(value));
}

// Shifts right, "jamming" every bit shifted out into the lowest bit, so that rounding later
// still sees that the value lay above the truncated one.
constexpr Uint128 shift_right_jam(Uint128 value, int count) {
  if (count >= 128) [[unlikely]] {
    return value != 0 ? 1 : 0;
  }
  const Uint128 shifted_out = value & (shift_left(1, count) - 1);
  return shift_right(value, count) | (shifted_out != 0 ? 1 : 0);
}

// The full 256-bit product of two 128-bit words.
struct WideProduct {
  Uint128 high;
  Uint128 low;
};

constexpr WideProduct multiply_exactly(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  const Uint128 low_low = product(a_low, b_low);
  const Uint128 low_high = product(a_low, b_high);
  const Uint128 high_low = product(a_high, b_low);
  const Uint128 middle = Uint128{high_half(low_low)} + low_half(low_high) + low_half(high_low);
  return WideProduct{
      product(a_high, b_high) + high_half(low_high) + high_half(high_low) + high_half(middle),
      middle << 64 | low_half(low_low)};
}

// The top half of a product of fractions of 2^128, below the exact one by less than 3 units in
// its last place: the low × low partial product and the carries out of the bottom words left out.
constexpr Uint128 multiply_fractions(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  return product(a_high, b_high) + high_half(product(a_high, b_low)) +
         high_half(product(a_low, b_high));
}

// The top word of a 64 × 64-bit product, exact.
constexpr std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b) {
  return high_half(product(a, b));
}

// The top word of a 64 × 64-bit product without the low × low partial product: below the exact
// one by less than 3.
constexpr std::uint64_t multiply_high_short(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_high = b >> 32;
  return a_high * b_high + ((a_high * (b & low_32)) >> 32) + (((a & low_32) * b_high) >> 32);
}

// The product of fractions of 2^128 cut short, for where each 32 × 32-bit multiply counts: from
// the top three 32-bit limbs of each operand, the six partial products that reach the result's
// top 96 bits, less the low halves of the three that reach only its last place, so that the
// result lies below the exact top half by less than 2^34 + 3 × 2^32 + 4 units, and its low 32
// bits are 0.
constexpr Uint128 multiply_fractions_96(Uint128 a, Uint128 b) {
  constexpr std::uint64_t low_32 = 0xFFFF'FFFF;
  const std::uint64_t a3 = high_half(a) >> 32;
  const std::uint64_t a2 = high_half(a) & low_32;
  const std::uint64_t a1 = low_half(a) >> 32;
  const std::uint64_t b3 = high_half(b) >> 32;
  const std::uint64_t b2 = high_half(b) & low_32;
  const std::uint64_t b1 = low_half(b) >> 32;
  const std::uint64_t upper = a3 * b2;
  const std::uint64_t lower = a2 * b3;
  // Below 5 × 2^32: no carry is lost.
  const std::uint64_t middle = (upper & low_32) + (lower & low_32) + ((a3 * b1) >> 32) +
                               ((a2 * b2) >> 32) + ((a1 * b3) >> 32);
  return from_halves(a3 * b3 + (upper >> 32) + (lower >> 32) + (middle >> 32), middle << 32);
}

// The top word of a 64-bit word's product with one below 2^32, from one 32 × 32-bit multiply:
// below the exact a b / 2^64 by less than 2.
constexpr std::uint64_t multiply_high_by_small(std::uint64_t a, std::uint64_t small) {
  return ((a >> 32) * small) >> 32;
}

}  // namespace fpu::soft
