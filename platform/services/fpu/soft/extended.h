// The x87's 80-bit extended format in software: a sign, a 15-bit exponent and a 64-bit
// significand whose top bit is the explicit integer bit; and its loads from the other formats.
//
// Values are classed as the unit classes them: zeros, normals and denormals (pseudo-denormals
// included, read as the unit reads them) are numbers; unnormals, pseudo-infinities and
// pseudo-NaNs are unsupported formats, which the unit meets with invalid and the indefinite NaN.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

#include "platform/services/fpu/bit_cast.h"
#include "platform/services/fpu/soft/status.h"

namespace fpu::soft {

constexpr int exponent_bias = 16383;
constexpr std::uint16_t sign_bit = 0x8000;
constexpr std::uint16_t exponent_mask = 0x7FFF;  // all ones: infinities and NaNs
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 62;

class Extended {
  // A binary format with the given widths of its exponent and stored fraction, loaded (a
  // signalling NaN quietened, with invalid) or as it stands. Normal values first, the common case.
  // Ahead of the members that use it: clang evaluates them in constant expressions only so.
  template <int exponent_bits, int fraction_bits, bool load, typename Bits>
  static constexpr Extended widen_binary(Bits bits) {
    constexpr std::uint64_t all_ones = (std::uint64_t{1} << exponent_bits) - 1;
    constexpr int bias = (1 << (exponent_bits - 1)) - 1;
    const bool negative = (bits >> (exponent_bits + fraction_bits)) != 0;
    const std::uint64_t exponent = (bits >> fraction_bits) & all_ones;
    if (exponent - 1 < all_ones - 1) [[likely]] {
      // The fraction shifted to the top, the exponent's bits shifted out above it.
      return make(negative, static_cast<int>(exponent) - bias + exponent_bias,
                  integer_bit | std::uint64_t{bits} << (63 - fraction_bits));
    }
    const std::uint64_t fraction = bits & ((Bits{1} << fraction_bits) - 1);
    if (exponent == all_ones) {
      Extended value =
          make(negative, exponent_mask, integer_bit | fraction << (63 - fraction_bits));
      if constexpr (load) {
        value.quiet_on_load();
      }
      return value;
    }
    if (fraction == 0) {
      return make(negative, 0, 0);
    }
    // A denormal of the narrow format is a normal number here.
    const int shift = std::countl_zero(fraction);
    return make(negative, exponent_bias + 64 - bias - fraction_bits - shift, fraction << shift);
  }

 public:
  constexpr Extended() = default;  // +0

  // Exact, as fild loads them.
  constexpr Extended(std::int16_t value) : Extended(from_integer(value)) {}
  constexpr Extended(int value) : Extended(from_integer(value)) {}
  // Exact, as fld loads them: a signalling NaN raises invalid and becomes quiet.
  constexpr Extended(float value)
      : Extended(widen_binary<8, 23, true>(fpu::bit_cast<std::uint32_t>(value))) {}
  constexpr Extended(double value)
      : Extended(widen_binary<11, 52, true>(fpu::bit_cast<std::uint64_t>(value))) {}

  static constexpr Extended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    Extended value;
    value.sign_exponent_ = sign_exponent;
    value.significand_ = significand;
    return value;
  }

  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }
  constexpr bool negative() const { return (sign_exponent_ & sign_bit) != 0; }
  // The biased exponent field: 0 for zeros and denormals, all ones for infinities and NaNs.
  constexpr int exponent() const { return sign_exponent_ & exponent_mask; }

  // The value exactly as it stands, a signalling NaN left signalling and no flag raised: what
  // an arithmetic instruction makes of its memory operand before it looks at the NaN rules.
  static constexpr Extended widen(float value) {
    return widen_binary<8, 23, false>(fpu::bit_cast<std::uint32_t>(value));
  }
  static constexpr Extended widen(double value) {
    return widen_binary<11, 52, false>(fpu::bit_cast<std::uint64_t>(value));
  }

 private:
  static constexpr Extended make(bool negative, int exponent, std::uint64_t significand) {
    return from_bits(static_cast<std::uint16_t>((negative ? sign_bit : 0) | exponent), significand);
  }

  static constexpr Extended from_integer(std::int64_t value) {
    if (value == 0) {
      return Extended{};
    }
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    return make(value < 0, exponent_bias + 63 - shift, magnitude << shift);
  }

  // Of an infinity or a NaN.
  constexpr void quiet_on_load() {
    if ((significand_ & ~integer_bit) != 0 && (significand_ & quiet_bit) == 0) {
      set_flag(invalid_flag);
      significand_ |= quiet_bit;
    }
  }

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// The operand formats an instruction takes beside an extended value.
template <typename T>
concept StoredOperand = std::same_as<T, float> || std::same_as<T, double> ||
    std::same_as<T, std::int16_t> || std::same_as<T, int>;

// An operand of another format, as an arithmetic instruction takes it from memory.
constexpr Extended operand(Extended value) {
  return value;
}
constexpr Extended operand(float value) {
  return Extended::widen(value);
}
constexpr Extended operand(double value) {
  return Extended::widen(value);
}
constexpr Extended operand(std::int16_t value) {
  return Extended{value};
}
constexpr Extended operand(int value) {
  return Extended{value};
}

// Whether an operand of another format widens to a normal value: a normal single or double, or
// a nonzero integer. The typed operations' fast paths test it on the operand's own bits.
constexpr bool widens_to_normal(float value) {
  const std::uint32_t exponent = (fpu::bit_cast<std::uint32_t>(value) >> 23) & 0xFF;
  return exponent - 1 < 0xFE;
}
constexpr bool widens_to_normal(double value) {
  const std::uint64_t exponent = (fpu::bit_cast<std::uint64_t>(value) >> 52) & 0x7FF;
  return exponent - 1 < 0x7FE;
}
constexpr bool widens_to_normal(std::int16_t value) {
  return value != 0;
}
constexpr bool widens_to_normal(int value) {
  return value != 0;
}

constexpr Extended make(bool negative, int exponent, std::uint64_t significand) {
  return Extended::from_bits(
      static_cast<std::uint16_t>((negative ? sign_bit : 0) | static_cast<unsigned>(exponent)),
      significand);
}

constexpr Extended infinity(bool negative) {
  return make(negative, exponent_mask, integer_bit);
}

// Neither zero nor denormal: the fast paths' own, which need no care for a denormal's scale.
constexpr bool is_normal(Extended value) {
  return static_cast<unsigned>(value.exponent() - 1) < exponent_mask - 1 &&
         (value.significand() & integer_bit) != 0;
}

// A denormal's exponent field is 0 but its scale is that of exponent 1.
constexpr int effective_exponent(Extended value) {
  return value.exponent() + (value.exponent() == 0 ? 1 : 0);
}

}  // namespace fpu::soft
