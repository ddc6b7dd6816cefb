// The arithmetic coprocessor: the extended format, the rounding of a value where it is stored,
// and the three faults that end the program (invalid, divide by 0, overflow).
//
// Arithmetic itself is plain `long double` arithmetic, which on x86-64 is the x87's extended
// format with rounding to nearest. Exceptions stay masked, so an operation that faults raises a
// sticky flag and goes on with an infinity or a NaN. What the run-time owes the program (the
// report of a lost angle, a fault) is settled on entry to the next service, before anything the
// program does next can be seen, and in the order it arose: between two service calls the
// plotter's arithmetic raises at most one kind of fault, lost angles come before it, and a
// failed conversion comes after whatever flag the work before it raised. Nothing on the plot's
// path through a dot calls out, so the compiler keeps its working values in registers. Every
// other part of the program sees only the names below, so a software model of the format could
// take this file's place.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "hypotrochoid needs long double to be the x87 80-bit extended format");

namespace fpu {

using extended = long double;

// The faults, numbered as in the run-time's report; the exit status is 128 + the number.
enum class Fault : int { invalid = 1, divide_by_zero = 3, overflow = 4 };

// Round to nearest, every exception masked, no flag raised: the state a run starts in.
void reset();

// Reports the fault on standard error and ends the program with its status.
[[noreturn]] void raise(Fault fault);

namespace detail {
constexpr std::uint16_t invalid_flag = 0x01;
constexpr std::uint16_t divide_by_zero_flag = 0x04;
constexpr std::uint16_t overflow_flag = 0x08;
constexpr std::uint16_t fault_flags = invalid_flag | divide_by_zero_flag | overflow_flag;

// What the run-time owes the program beyond the flags, until the next service call.
struct Owed {
  std::uint32_t lost_angles = 0;  // finite angles beyond range: a cosine and a sine report each
  std::uint32_t failed_conversions = 0;
};
inline Owed owed;

// Reports what is owed and ends the program if a fault was raised.
void settle(std::uint16_t status);

inline std::uint16_t status_word() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status));
  return status;
}
}  // namespace detail

// Settles what the arithmetic since the last service call owes: the reports of lost angles,
// then the fault, if one was raised, which ends the program. One read of the status word per
// call costs the plot less than testing every stored value would: counts kept per store chain
// one dot's work to the next through memory, and branches there cost registers.
inline void raise_pending() {
  const std::uint16_t status = detail::status_word();
  if ((status & detail::fault_flags) | detail::owed.lost_angles | detail::owed.failed_conversions)
      [[unlikely]] {
    detail::settle(status);
  }
}

// The value as a single-precision variable holds it; too large for a single is an overflow.
// Stored by the x87 itself: a compiler may round an exactly representable double straight to
// single on the vector unit, where an overflow would raise no flag.
inline float store_single(extended value) {
  float stored;
  asm volatile("fsts %0" : "=m"(stored) : "t"(value));
  return stored;
}

// The value as a double-precision variable holds it; too large for a double is an overflow.
inline double store_double(extended value) {
  double stored;
  asm volatile("fstl %0" : "=m"(stored) : "t"(value));
  return stored;
}

// A screen coordinate: truncation toward zero to a 64-bit integer, of which the low 16 bits are
// taken as a signed number. Infinities, NaNs and magnitudes from 2^63 up are invalid.
inline std::int16_t to_coordinate(extended value) {
  constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
  std::int64_t whole;
  asm volatile("fisttpll %0" : "=m"(whole) : "t"(value) : "st");
  // What a failed conversion gives, or truly -2^63; counted without a branch.
  detail::owed.failed_conversions += static_cast<std::uint32_t>(whole == indefinite);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

struct CosineSine {
  extended cosine;
  extended sine;
};

// Cosine and sine of an angle in radians, in extended precision. Beyond 2^31 in magnitude the
// run-time gives up: each is 0 and each reports a total loss of precision on standard error,
// the cosine first, when the program next calls a service. An angle that is no number at all
// came from a fault, which is reported instead.
namespace detail {
inline CosineSine fsincos(extended angle) {
  CosineSine result;
  asm("fsincos" : "=t"(result.cosine), "=u"(result.sine) : "0"(angle));
  return result;
}

// The angle's cosine and sine, or 0 and 0 for an angle beyond range (passed here as 0, since
// the x87 calls an infinity invalid), which is owed a report when finite. Without a branch, so
// the plot's working values can stay in registers across it.
inline CosineSine within_range(extended angle, bool beyond, bool finite) {
  owed.lost_angles += static_cast<std::uint32_t>(beyond & finite);
  const CosineSine computed = fsincos(angle);
  return CosineSine{beyond ? 0.0L : computed.cosine, beyond ? 0.0L : computed.sine};
}
}  // namespace detail

inline CosineSine cosine_sine(extended angle) {
  constexpr extended largest_angle = 0x1p31L;
  const bool beyond = !(angle <= largest_angle && angle >= -largest_angle);
  return detail::within_range(beyond ? 0.0L : angle, beyond, angle - angle == 0);
}

// The same for angles held in the stored formats, whose range is told by their bits.
inline CosineSine cosine_sine(double angle) {
  constexpr std::uint64_t magnitude = 0x7FFF'FFFF'FFFF'FFFF;
  constexpr std::uint64_t largest_angle = 0x41E0'0000'0000'0000;  // 2^31
  constexpr std::uint64_t infinity = 0x7FF0'0000'0000'0000;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(angle) & magnitude;
  const bool beyond = bits > largest_angle;
  return detail::within_range(beyond ? 0.0 : angle, beyond, bits < infinity);
}

inline CosineSine cosine_sine(float angle) {
  constexpr std::uint32_t magnitude = 0x7FFF'FFFF;
  constexpr std::uint32_t largest_angle = 0x4F00'0000;  // 2^31
  constexpr std::uint32_t infinity = 0x7F80'0000;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(angle) & magnitude;
  const bool beyond = bits > largest_angle;
  return detail::within_range(beyond ? 0.0f : angle, beyond, bits < infinity);
}

}  // namespace fpu
