// The soft model's wide integers: 128-bit significands and products, and the shared steps on
// them that every operation needs (the halves, the leading zeros, the shift right that keeps a
// trace of what it shifts out).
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

// The full product of two 64-bit words from four 32 × 32-bit partial products. Where a word is
// 32 bits (WebAssembly's wasm32, say) the compiler makes a 128-bit product a call to a general
// 128 × 128-bit multiply; these four products are each one 64-bit multiply there.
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

// The host's own 64 × 64-bit product, where it has one.
constexpr Uint128 native_product(std::uint64_t a, std::uint64_t b) {
  return Uint128{a} * b;
}

// Which of the two the model uses: the same bits either way. The build may force the partial
// products on a 64-bit host, to test them.
#if defined(HYPOTROCHOID_FPU_PRODUCT_BY_HALVES)
constexpr bool uses_product_by_halves = HYPOTROCHOID_FPU_PRODUCT_BY_HALVES != 0;
#else
constexpr bool uses_product_by_halves = __SIZEOF_POINTER__ < 8;
#endif

constexpr Uint128 product(std::uint64_t a, std::uint64_t b) {
  if constexpr (uses_product_by_halves) {
    return product_by_halves(a, b);
  } else {
    return native_product(a, b);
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
  const Uint128 shifted_out = value & ((Uint128{1} << count) - 1);
  return (value >> count) | (shifted_out != 0 ? 1 : 0);
}

}  // namespace fpu::soft
