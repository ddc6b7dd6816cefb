#include "platform/services/fpu/soft/stores.h"

#include <bit>
#include <limits>

#include "platform/services/fpu/soft/x87_rules/nan_rule.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft {
namespace {

// fst to a binary format with the given widths of its exponent and stored fraction.
template <typename Bits, int exponent_bits, int fraction_bits>
Bits round_to_narrow(Extended value) {
  constexpr Bits exponent_all_ones = (Bits{1} << exponent_bits) - 1;
  constexpr Bits infinity_bits = exponent_all_ones << fraction_bits;
  constexpr Bits fraction_mask = (Bits{1} << fraction_bits) - 1;
  constexpr Bits narrow_quiet_bit = Bits{1} << (fraction_bits - 1);
  constexpr Bits sign_bit_narrow = Bits{1} << (exponent_bits + fraction_bits);
  constexpr int bias = (1 << (exponent_bits - 1)) - 1;
  const Bits sign = value.negative() ? sign_bit_narrow : 0;
  switch (kind_of(value)) {
    case Kind::unsupported:
      set_flag(invalid_flag);
      return sign_bit_narrow | infinity_bits | narrow_quiet_bit;  // the indefinite NaN
    case Kind::signalling_nan:
      set_flag(invalid_flag);
      [[fallthrough]];
    case Kind::quiet_nan:
      // The top of the significand, the quiet bit among it.
      return sign | infinity_bits |
             (static_cast<Bits>((value.significand() | quiet_bit) >> (63 - fraction_bits)) &
              fraction_mask);
    case Kind::infinity:
      return sign | infinity_bits;
    case Kind::number:
      break;
  }
  std::uint64_t significand = value.significand();
  if (significand == 0) {
    return sign;
  }
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  // The narrow format's biased exponent for a significand whose integer bit is set.
  const int exponent = effective_exponent(value) - shift - exponent_bias + bias;
  if (exponent >= static_cast<int>(exponent_all_ones)) {
    set_flag(overflow_flag);
    return sign | infinity_bits;
  }
  int dropped = 63 - fraction_bits;
  Bits field = 0;
  if (exponent >= 1) {
    field = static_cast<Bits>(exponent - 1);  // the integer bit adds the last one
  } else {
    dropped += 1 - exponent;  // a denormal, or zero
  }
  const Uint128 split = shift_right_jam(from_halves(significand, 0), dropped);
  const std::uint64_t kept = high_half(split);
  const bool round_up = rounds_up(kept, low_half(split), 64);
  // A rounding carry runs on into the exponent field, up to infinity.
  const Bits bits = (field << fraction_bits) + static_cast<Bits>(kept) + (round_up ? 1 : 0);
  if ((bits & infinity_bits) == infinity_bits) {
    set_flag(overflow_flag);
  }
  return sign | bits;
}

}  // namespace

float round_to_single_special(Extended value) {
  return fpu::bit_cast<float>(round_to_narrow<std::uint32_t, 8, 23>(value));
}

double round_to_double_special(Extended value) {
  return fpu::bit_cast<double>(round_to_narrow<std::uint64_t, 11, 52>(value));
}

Truncated truncate_to_int64_special(Extended value) {
  constexpr std::int64_t integer_indefinite = std::numeric_limits<std::int64_t>::min();
  // -2^63 is the one number from 2^63 in magnitude up that converts, to the same bits.
  const bool lowest_integer = value.sign_exponent() == (sign_bit | (exponent_bias + 63)) &&
                              value.significand() == integer_bit;
  if (!lowest_integer) {
    set_flag(invalid_flag);
  }
  return Truncated{integer_indefinite, !lowest_integer};
}

}  // namespace fpu::soft
