#include "platform/services/fpu_soft.h"

#include <array>
#include <optional>

namespace fpu::soft {

void reset() {
  detail::state = Pending{};
}

Pending take_pending() {
  const Pending taken = detail::state;
  detail::state = Pending{};
  return taken;
}

namespace detail {
namespace {

enum class Kind { number, infinity, quiet_nan, signalling_nan, unsupported };

Kind kind_of(Extended value) {
  if (value.exponent() == 0) {
    return Kind::number;  // zeros, denormals and pseudo-denormals
  }
  if ((value.significand() & integer_bit) == 0) {
    return Kind::unsupported;  // unnormals, pseudo-infinities and pseudo-NaNs
  }
  if (value.exponent() != exponent_mask) {
    return Kind::number;
  }
  if (value.significand() == integer_bit) {
    return Kind::infinity;
  }
  return (value.significand() & quiet_bit) != 0 ? Kind::quiet_nan : Kind::signalling_nan;
}

bool is_nan(Kind kind) {
  return kind == Kind::quiet_nan || kind == Kind::signalling_nan;
}

Extended quieted(Extended nan) {
  return Extended::from_bits(nan.sign_exponent(), nan.significand() | quiet_bit);
}

Extended invalid() {
  raise(invalid_flag);
  return indefinite;
}

Extended infinity(bool negative) {
  return make(negative, exponent_mask, integer_bit);
}

// The result of an operation on two operands when either is a NaN or of an unsupported format.
// An unsupported format gives the indefinite NaN whatever the other operand is. Of two NaNs the
// one with the larger significand is taken (so a quiet one before a signalling one), of equal
// ones the positive; the NaN's own sign is kept, also as a subtrahend.
std::optional<Extended> nan_result(Extended a, Extended b) {
  const Kind a_kind = kind_of(a);
  const Kind b_kind = kind_of(b);
  if (a_kind == Kind::unsupported || b_kind == Kind::unsupported) {
    return invalid();
  }
  if (!is_nan(a_kind) && !is_nan(b_kind)) {
    return std::nullopt;
  }
  if (a_kind == Kind::signalling_nan || b_kind == Kind::signalling_nan) {
    raise(invalid_flag);
  }
  if (!is_nan(b_kind)) {
    return quieted(a);
  }
  if (!is_nan(a_kind)) {
    return quieted(b);
  }
  if (a.significand() != b.significand()) {
    return quieted(a.significand() > b.significand() ? a : b);
  }
  return quieted(a.negative() ? b : a);
}

}  // namespace

Extended round_beyond_normal(bool negative, int exponent, Uint128 significand) {
  if (exponent >= exponent_mask) {
    raise(overflow_flag);
    return infinity(negative);
  }
  int field = exponent;
  if (exponent < 1) {
    // Gradual underflow: the denormal nearest to the value, or zero.
    significand = shift_right_sticky(significand, 1 - exponent);
    field = 0;
  }
  std::uint64_t high = high_half(significand);
  high += rounds_up(high, low_half(significand), 64) ? 1 : 0;
  if (field != 0 && high == 0) {
    // The carry out of a full significand.
    high = integer_bit;
    ++field;
  } else if (field == 0 && (high & integer_bit) != 0) {
    field = 1;  // a denormal rounded up to the smallest normal
  }
  if (field >= exponent_mask) {
    raise(overflow_flag);
    return infinity(negative);
  }
  return make(negative, field, high);
}

Extended add_special(Extended a, Extended b, bool subtract) {
  if (const std::optional<Extended> nan = nan_result(a, b)) {
    return *nan;
  }
  const bool b_negative = b.negative() != subtract;
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if (a_infinite && b_infinite && a.negative() != b_negative) {
    return invalid();
  }
  if (a_infinite) {
    return a;
  }
  if (b_infinite) {
    return infinity(b_negative);
  }
  return add_numbers(a, b, subtract);
}

Extended multiply_special(Extended a, Extended b) {
  if (const std::optional<Extended> nan = nan_result(a, b)) {
    return *nan;
  }
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if ((a_infinite && b.significand() == 0) || (b_infinite && a.significand() == 0)) {
    return invalid();  // infinity times zero
  }
  if (a_infinite || b_infinite) {
    return infinity(a.negative() != b.negative());
  }
  return multiply_numbers(a, b);
}

Extended divide_special(Extended a, Extended b) {
  if (const std::optional<Extended> nan = nan_result(a, b)) {
    return *nan;
  }
  const bool negative = a.negative() != b.negative();
  const bool a_infinite = kind_of(a) == Kind::infinity;
  const bool b_infinite = kind_of(b) == Kind::infinity;
  if (a_infinite && b_infinite) {
    return invalid();
  }
  if (a_infinite) {
    return infinity(negative);  // even divided by zero, which is no division by zero then
  }
  if (b_infinite) {
    return make(negative, 0, 0);
  }
  if (b.significand() == 0) {
    if (a.significand() == 0) {
      return invalid();
    }
    raise(divide_by_zero_flag);
    return infinity(negative);
  }
  return divide_numbers(a, b);
}

namespace {

// fst to a binary format with the given widths of its exponent and stored fraction.
template <typename Bits, int exponent_bits, int fraction_bits>
Bits store_narrow(Extended value) {
  constexpr Bits exponent_all_ones = (Bits{1} << exponent_bits) - 1;
  constexpr Bits infinity_bits = exponent_all_ones << fraction_bits;
  constexpr Bits fraction_mask = (Bits{1} << fraction_bits) - 1;
  constexpr Bits narrow_quiet_bit = Bits{1} << (fraction_bits - 1);
  constexpr Bits sign_bit_narrow = Bits{1} << (exponent_bits + fraction_bits);
  constexpr int bias = (1 << (exponent_bits - 1)) - 1;
  const Bits sign = value.negative() ? sign_bit_narrow : 0;
  switch (kind_of(value)) {
    case Kind::unsupported:
      raise(invalid_flag);
      return sign_bit_narrow | infinity_bits | narrow_quiet_bit;  // the indefinite NaN
    case Kind::signalling_nan:
      raise(invalid_flag);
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
    raise(overflow_flag);
    return sign | infinity_bits;
  }
  int dropped = 63 - fraction_bits;
  Bits field = 0;
  if (exponent >= 1) {
    field = static_cast<Bits>(exponent - 1);  // the integer bit adds the last one
  } else {
    dropped += 1 - exponent;  // a denormal, or zero
  }
  const Uint128 split = shift_right_sticky(Uint128{significand} << 64, dropped);
  const std::uint64_t kept = high_half(split);
  const bool round_up = rounds_up(kept, low_half(split), 64);
  // A rounding carry runs on into the exponent field, up to infinity.
  const Bits bits = (field << fraction_bits) + static_cast<Bits>(kept) + (round_up ? 1 : 0);
  if ((bits & infinity_bits) == infinity_bits) {
    raise(overflow_flag);
  }
  return sign | bits;
}

}  // namespace

float store_single_special(Extended value) {
  return std::bit_cast<float>(store_narrow<std::uint32_t, 8, 23>(value));
}

double store_double_special(Extended value) {
  return std::bit_cast<double>(store_narrow<std::uint64_t, 11, 52>(value));
}

std::int16_t to_coordinate_special(Extended value) {
  // -2^63 is the one number from 2^63 in magnitude up that converts; its low 16 bits are 0.
  const bool lowest_integer = value.sign_exponent() == (sign_bit | (exponent_bias + 63)) &&
                              value.significand() == integer_bit;
  if (!lowest_integer) {
    raise(invalid_flag);
    ++state.failed_conversions;
  }
  return 0;  // the low 16 bits of the integer indefinite, -2^63, too
}

namespace {

// A value held as its sign and significand * 2^(exponent - 127), the significand's top bit set,
// or zero when the significand is.
struct Scaled {
  bool negative = false;
  int exponent = 0;
  Uint128 significand = 0;
};

struct WideProduct {
  Uint128 high;
  Uint128 low;
};

constexpr WideProduct multiply_exactly(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  const Uint128 low_low = Uint128{a_low} * b_low;
  const Uint128 low_high = Uint128{a_low} * b_high;
  const Uint128 high_low = Uint128{a_high} * b_low;
  const Uint128 middle = Uint128{high_half(low_low)} + low_half(low_high) + low_half(high_low);
  return WideProduct{
      Uint128{a_high} * b_high + high_half(low_high) + high_half(high_low) + high_half(middle),
      middle << 64 | low_half(low_low)};
}

// The top half of a product of fractions, short by less than three units in its last place: the
// series below keep 128 bits where the result needs 64.
constexpr Uint128 multiply_fractions(Uint128 a, Uint128 b) {
  const auto a_high = high_half(a);
  const auto a_low = low_half(a);
  const auto b_high = high_half(b);
  const auto b_low = low_half(b);
  return Uint128{a_high} * b_high + high_half(Uint128{a_high} * b_low) +
         high_half(Uint128{a_low} * b_high);
}

Scaled multiply(const Scaled& a, const Scaled& b) {
  const WideProduct product = multiply_exactly(a.significand, b.significand);
  if ((product.high >> 127) != 0) {
    return Scaled{a.negative != b.negative, a.exponent + b.exponent + 1, product.high};
  }
  return Scaled{a.negative != b.negative, a.exponent + b.exponent,
                product.high << 1 | product.low >> 127};
}

constexpr std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b) {
  return high_half(Uint128{a} * b);
}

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

struct Deficits {
  Uint128 sine;    // 1 - sin(r)/r
  Uint128 cosine;  // 1 - cos(r)
};

// Both series for r² a fraction of 2^128, side by side so that their chains of multiplications
// overlap: 1 - r²c₁ + r⁴c₂ - ... as the amount by which it falls short of 1.
Deficits series_deficits(Uint128 square) {
  const auto square_high = high_half(square);
  std::uint64_t sine_low = sine_tail[tail_terms - 1];
  std::uint64_t cosine_low = cosine_tail[tail_terms - 1];
  for (int n = tail_terms - 1; n-- > 0;) {
    sine_low = sine_tail[n] - multiply_high(square_high, sine_low);
    cosine_low = cosine_tail[n] - multiply_high(square_high, cosine_low);
  }
  Uint128 sine = Uint128{sine_low} << (128 - sine_tail_scale);
  Uint128 cosine = cosine_head[head_terms] -
                   multiply_fractions(square, Uint128{cosine_low} << (128 - cosine_tail_scale));
  for (int n = head_terms; n-- > 0;) {
    sine = sine_head[n] - multiply_fractions(square, sine);
    cosine = cosine_head[n] - multiply_fractions(square, cosine);
  }
  return Deficits{multiply_fractions(square, sine), multiply_fractions(square, cosine)};
}

// 1 - deficit, for a deficit below one half.
constexpr Scaled one_minus(Uint128 deficit) {
  if (deficit == 0) {
    return Scaled{false, 0, Uint128{1} << 127};
  }
  return Scaled{false, -1, 0 - deficit};
}

// 2/pi to 192 bits, the top word first: with an angle of at most 2^31, whose significand has
// 64 bits, the product has 160 correct bits below the binary point, and no angle with a 64-bit
// significand up to 2^31 lies closer than 2^-68 quarter turns to a multiple of pi/2 (the
// continued fraction of 2/pi tells), so that the remainder keeps more than 90.
constexpr std::array<std::uint64_t, 3> two_over_pi = {0xA2F9'836E'4E44'1529, 0xFC27'57D1'F534'DDC0,
                                                      0xDB62'9599'3C43'9041};
// pi/2 as a fraction of 2^127, rounded to nearest.
constexpr Uint128 half_pi = Uint128{0xC90F'DAA2'2168'C234} << 64 | 0xC4C6'628B'80DC'1CD1;
// The largest significand of an angle in [1/2, 1) below pi/4.
constexpr std::uint64_t quarter_pi_significand = 0xC90F'DAA2'2168'C234;

struct Reduced {
  unsigned quadrant;  // the nearest multiple of pi/2, modulo 4
  Scaled remainder;   // the angle less that multiple, within [-pi/4, pi/4]
};

// Reduces significand * 2^(exponent - 63), the significand's top bit set and the value at most
// 2^31, by the nearest multiple of pi/2.
Reduced reduce(std::uint64_t significand, int exponent) {
  if (exponent < -1 || (exponent == -1 && significand <= quarter_pi_significand)) {
    return Reduced{0, Scaled{false, exponent, Uint128{significand} << 64}};
  }
  // The angle in quarter turns, with 256 bits below the binary point once shifted.
  const Uint128 low = Uint128{significand} * two_over_pi[2];
  const Uint128 middle = Uint128{significand} * two_over_pi[1];
  const Uint128 high = Uint128{significand} * two_over_pi[0];
  std::array<std::uint64_t, 4> words{};  // the most significant first
  words[3] = low_half(low);
  Uint128 carry = Uint128{high_half(low)} + low_half(middle);
  words[2] = low_half(carry);
  carry = Uint128{high_half(carry)} + high_half(middle) + low_half(high);
  words[1] = low_half(carry);
  carry = Uint128{high_half(carry)} + high_half(high);
  words[0] = low_half(carry);
  const int integer_bits = exponent + 1;  // from 0 to 32
  std::uint64_t whole = 0;
  if (integer_bits > 0) {
    whole = words[0] >> (64 - integer_bits);
    for (int i = 0; i < 3; ++i) {
      words[i] = words[i] << integer_bits | words[i + 1] >> (64 - integer_bits);
    }
    words[3] <<= integer_bits;
  }
  // To the nearest quarter turn: from the upper half of one, the remainder is 1 - fraction.
  const bool upper_half = (words[0] >> 63) != 0;
  const unsigned quadrant = static_cast<unsigned>(whole + (upper_half ? 1 : 0)) & 3;
  if (upper_half) {
    unsigned carry_in = 1;
    for (int i = 3; i >= 0; --i) {
      words[i] = ~words[i] + carry_in;
      carry_in = carry_in != 0 && words[i] == 0 ? 1 : 0;
    }
  }
  const Uint128 top = Uint128{words[0]} << 64 | words[1];
  const Uint128 bottom = Uint128{words[2]} << 64 | words[3];
  int shift = 0;
  Uint128 fraction = 0;
  if (top != 0) {
    shift = leading_zeros(top);
    fraction = shift == 0 ? top : top << shift | bottom >> (128 - shift);
  } else if (bottom != 0) {
    shift = 128 + leading_zeros(bottom);
    fraction = bottom << (shift - 128);
  } else {
    return Reduced{quadrant, Scaled{}};  // no angle of this format lies on a multiple
  }
  // The fraction of a quarter turn, fraction * 2^(-128 - shift), in radians.
  const WideProduct radians = multiply_exactly(fraction, half_pi);
  if ((radians.high >> 127) != 0) {
    return Reduced{quadrant, Scaled{upper_half, -shift, radians.high}};
  }
  return Reduced{quadrant, Scaled{upper_half, -shift - 1, radians.high << 1 | radians.low >> 127}};
}

Extended rounded(const Scaled& value) {
  if (value.significand == 0) {
    return make(value.negative, 0, 0);
  }
  return round_to_extended(value.negative, value.exponent + exponent_bias, value.significand);
}

Scaled negated(Scaled value) {
  value.negative = !value.negative;
  return value;
}

// A finite angle of magnitude at most 2^31.
CosineSine cosine_sine_within_range(Extended angle) {
  std::uint64_t significand = angle.significand();
  if (significand == 0) {
    return CosineSine{Extended{1}, angle};
  }
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  const Reduced reduced = reduce(significand, effective_exponent(angle) - exponent_bias - shift);
  const Scaled& r = reduced.remainder;
  Uint128 square = 0;  // r² as a fraction of 2^128
  const int square_shift = -2 * r.exponent - 2;
  if (r.significand != 0 && square_shift < 128) {
    square = multiply_exactly(r.significand, r.significand).high >> square_shift;
  }
  const Deficits deficits = series_deficits(square);
  const Scaled sine_of_r = r.significand == 0 ? r : multiply(r, one_minus(deficits.sine));
  const Scaled cosine_of_r = one_minus(deficits.cosine);
  Scaled sine;
  Scaled cosine;
  switch (reduced.quadrant) {
    case 0:
      sine = sine_of_r;
      cosine = cosine_of_r;
      break;
    case 1:
      sine = cosine_of_r;
      cosine = negated(sine_of_r);
      break;
    case 2:
      sine = negated(sine_of_r);
      cosine = negated(cosine_of_r);
      break;
    default:
      sine = negated(cosine_of_r);
      cosine = sine_of_r;
      break;
  }
  sine.negative = sine.negative != angle.negative();
  return CosineSine{rounded(cosine), rounded(sine)};
}

constexpr CosineSine zeros{};

}  // namespace
}  // namespace detail

CosineSine cosine_sine(Extended angle) {
  using detail::exponent_bias;
  if (detail::is_number(angle)) {
    if (angle.exponent() < exponent_bias + 31 ||
        (angle.exponent() == exponent_bias + 31 && angle.significand() == detail::integer_bit)) {
      return detail::cosine_sine_within_range(angle);
    }
    ++detail::state.lost_angles;
    return detail::zeros;
  }
  const detail::Kind kind = detail::kind_of(angle);
  if (kind == detail::Kind::signalling_nan || kind == detail::Kind::unsupported) {
    detail::raise(invalid_flag);
  }
  return detail::zeros;
}

CosineSine cosine_sine(double angle) {
  constexpr std::uint64_t magnitude = 0x7FFF'FFFF'FFFF'FFFF;
  constexpr std::uint64_t largest_angle = 0x41E0'0000'0000'0000;  // 2^31
  constexpr std::uint64_t infinity = 0x7FF0'0000'0000'0000;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(angle) & magnitude;
  if (bits <= largest_angle) {
    return detail::cosine_sine_within_range(Extended::widen(angle));
  }
  if (bits < infinity) {
    ++detail::state.lost_angles;
  }
  return detail::zeros;
}

CosineSine cosine_sine(float angle) {
  constexpr std::uint32_t magnitude = 0x7FFF'FFFF;
  constexpr std::uint32_t largest_angle = 0x4F00'0000;  // 2^31
  constexpr std::uint32_t infinity = 0x7F80'0000;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(angle) & magnitude;
  if (bits <= largest_angle) {
    return detail::cosine_sine_within_range(Extended::widen(angle));
  }
  if (bits < infinity) {
    ++detail::state.lost_angles;
  }
  return detail::zeros;
}

}  // namespace fpu::soft
