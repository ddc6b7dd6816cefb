// The arithmetic's contract: what the plotter and the run-time may ask of a floating-point model,
// whichever one the build picks (the host's x87 unit in x87/model.h, or the software model in
// soft/model.h), and what both models share: the faults and what is pending, the pair that cosine
// and sine give, and the range of angles they take.
#pragma once

#include <concepts>
#include <cstdint>

#include "platform/services/fpu/bit_cast.h"

namespace fpu {

// The faults, numbered as in the run-time's report; the exit status is 128 + the number.
enum class Fault : int { invalid = 1, divide_by_zero = 3, overflow = 4 };

// The sticky flags, with the x87 status word's bit values.
constexpr std::uint16_t invalid_flag = 0x01;
constexpr std::uint16_t divide_by_zero_flag = 0x04;
constexpr std::uint16_t overflow_flag = 0x08;
constexpr std::uint16_t fault_flags = invalid_flag | divide_by_zero_flag | overflow_flag;

// What the arithmetic has raised and not yet handed over to the run-time.
struct Pending {
  std::uint16_t flags = 0;
  std::uint32_t lost_angles = 0;         // finite angles beyond 2^31: a cosine's and a sine's
                                         // report each
  std::uint32_t failed_conversions = 0;  // conversions to a coordinate that raised invalid
};

template <typename Extended>
struct CosineSineOf {
  Extended cosine;
  Extended sine;
};

// Where an angle lies against the range that cosine and sine take: up to 2^31 in magnitude.
// Beyond it, or when the angle is no number at all, both are 0; a number beyond it is a lost
// angle, owed a report of the total loss of precision. An infinity, a NaN or an unsupported
// format came from a fault, or is one, and is reported as that instead.
struct AngleRange {
  bool beyond = false;
  bool lost = false;
};

// An extended angle by its fields. Zeros, normals and denormals (pseudo-denormals included) are
// numbers; unnormals, pseudo-infinities and pseudo-NaNs are not, as the unit classes them.
constexpr AngleRange angle_range(std::uint16_t sign_exponent, std::uint64_t significand) {
  constexpr int exponent_of_two_to_31 = 16383 + 31;
  constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
  const int exponent = sign_exponent & 0x7FFF;
  const bool number = exponent != 0x7FFF && ((significand & integer_bit) != 0 || exponent == 0);
  const bool within = exponent < exponent_of_two_to_31 ||
                      (exponent == exponent_of_two_to_31 && significand == integer_bit);
  return AngleRange{!(number && within), number && !within};
}

// The stored formats have no unsupported encodings: their magnitude's bits tell it all.
constexpr AngleRange angle_range(double angle) {
  constexpr std::uint64_t magnitude = 0x7FFF'FFFF'FFFF'FFFF;
  constexpr std::uint64_t two_to_31 = 0x41E0'0000'0000'0000;
  constexpr std::uint64_t infinity = 0x7FF0'0000'0000'0000;
  const std::uint64_t bits = fpu::bit_cast<std::uint64_t>(angle) & magnitude;
  const bool beyond = bits > two_to_31;
  return AngleRange{beyond, beyond && bits < infinity};
}

constexpr AngleRange angle_range(float angle) {
  constexpr std::uint32_t magnitude = 0x7FFF'FFFF;
  constexpr std::uint32_t two_to_31 = 0x4F00'0000;
  constexpr std::uint32_t infinity = 0x7F80'0000;
  const std::uint32_t bits = fpu::bit_cast<std::uint32_t>(angle) & magnitude;
  const bool beyond = bits > two_to_31;
  return AngleRange{beyond, beyond && bits < infinity};
}

// The operand formats an arithmetic instruction takes beside an extended value: each enters
// exactly, as the unit loads it.
template <typename Extended>
concept ExtendedArithmetic = std::copyable<Extended> && std::default_initializable<Extended> &&
    std::convertible_to<float, Extended> && std::convertible_to<double, Extended> &&
    std::convertible_to<std::int16_t, Extended> && std::convertible_to<int, Extended> &&
    requires(Extended x, Extended y, float single, double wide, std::int16_t word, int integer) {
  { -x } -> std::same_as<Extended>;
  { x + y } -> std::same_as<Extended>;
  { x - y } -> std::same_as<Extended>;
  { x* y } -> std::same_as<Extended>;
  { x / y } -> std::same_as<Extended>;
  { x + single } -> std::same_as<Extended>;
  { single + x } -> std::same_as<Extended>;
  { x - single } -> std::same_as<Extended>;
  { single - x } -> std::same_as<Extended>;
  { x* single } -> std::same_as<Extended>;
  { single* x } -> std::same_as<Extended>;
  { x / single } -> std::same_as<Extended>;
  { single / x } -> std::same_as<Extended>;
  { x + wide } -> std::same_as<Extended>;
  { wide + x } -> std::same_as<Extended>;
  { x - wide } -> std::same_as<Extended>;
  { wide - x } -> std::same_as<Extended>;
  { x* wide } -> std::same_as<Extended>;
  { wide* x } -> std::same_as<Extended>;
  { x / wide } -> std::same_as<Extended>;
  { wide / x } -> std::same_as<Extended>;
  { x + word } -> std::same_as<Extended>;
  { word + x } -> std::same_as<Extended>;
  { x - word } -> std::same_as<Extended>;
  { word - x } -> std::same_as<Extended>;
  { x* word } -> std::same_as<Extended>;
  { word* x } -> std::same_as<Extended>;
  { x / word } -> std::same_as<Extended>;
  { word / x } -> std::same_as<Extended>;
  { x + integer } -> std::same_as<Extended>;
  { integer + x } -> std::same_as<Extended>;
  { x - integer } -> std::same_as<Extended>;
  { integer - x } -> std::same_as<Extended>;
  { x* integer } -> std::same_as<Extended>;
  { integer* x } -> std::same_as<Extended>;
  { x / integer } -> std::same_as<Extended>;
  { integer / x } -> std::same_as<Extended>;
};

// A floating-point model: the extended format and its arithmetic (rounding to nearest, ties to
// even, faults recorded in sticky flags and never trapped), the stores that round a value to
// single or double where the plotter keeps it, the conversion to a screen coordinate, cosine and
// sine, and what is pending until the run-time takes it.
template <typename Model>
concept ArithmeticModel = ExtendedArithmetic<typename Model::Extended> &&
    std::same_as<typename Model::CosineSine, CosineSineOf<typename Model::Extended>> &&
    requires(typename Model::Extended x, float single, double wide) {
  // Round to nearest, no flag raised and nothing counted: the state a run starts in.
  { Model::reset() } -> std::same_as<void>;
  // Whether anything has been raised or counted since the last reset or take.
  { Model::pending() } -> std::same_as<bool>;
  // What has been raised and counted, handed over and cleared.
  { Model::take_pending() } -> std::same_as<Pending>;
  // Rounded to nearest, ties to even; too large for the format is an overflow.
  { Model::store_single(x) } -> std::same_as<float>;
  { Model::store_double(x) } -> std::same_as<double>;
  // Truncated toward zero to a 64-bit integer, whose low 16 bits are the coordinate; a value
  // that no 64-bit integer holds raises invalid and counts as a failed conversion.
  { Model::to_coordinate(x) } -> std::same_as<std::int16_t>;
  // Within the range of angle_range, computed in extended precision; beyond it 0 and 0.
  { Model::cosine_sine(x) } -> std::same_as<typename Model::CosineSine>;
  { Model::cosine_sine(wide) } -> std::same_as<typename Model::CosineSine>;
  { Model::cosine_sine(single) } -> std::same_as<typename Model::CosineSine>;
};

}  // namespace fpu
