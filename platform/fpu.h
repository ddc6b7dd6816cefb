// The arithmetic coprocessor: the extended format, the rounding of a value where it is stored,
// and the three faults that end the program (invalid, divide by 0, overflow).
//
// Arithmetic itself is plain `long double` arithmetic, which on x86-64 is the x87's extended
// format with rounding to nearest. Exceptions stay masked, so an operation that faults raises a
// sticky flag and goes on with an infinity or a NaN. The flags are examined before anything the
// program does can be seen: on entry to every service, before a lost angle is reported, and
// where a conversion to a coordinate fails. Between two such points the program's arithmetic
// can raise at most one kind of fault, so the fault reported is the first that arose. Every
// other part of the program sees only the names below, so a software model of the format could
// take this file's place.
#pragma once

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

[[noreturn]] void raise_from_flags(std::uint16_t status);
void check_failed_conversion();

inline std::uint16_t status_word() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status));
  return status;
}
}  // namespace detail

// Ends the program with the fault that the arithmetic since the last check has raised, if any.
inline void raise_pending() {
  const std::uint16_t status = detail::status_word();
  if (status & detail::fault_flags) [[unlikely]] {
    detail::raise_from_flags(status);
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
  if (whole == indefinite) [[unlikely]] {
    detail::check_failed_conversion();  // what a failed conversion gives, or truly -2^63
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

struct CosineSine {
  extended cosine;
  extended sine;
};

// Cosine and sine of an angle in radians, in extended precision. Beyond 2^31 in magnitude the
// run-time gives up: each is 0 and each reports a total loss of precision on standard error,
// the cosine first.
CosineSine cosine_sine_beyond_range(extended angle);

inline CosineSine cosine_sine(extended angle) {
  constexpr extended largest_angle = 0x1p31L;
  if (angle > largest_angle || angle < -largest_angle) [[unlikely]] {
    return cosine_sine_beyond_range(angle);
  }
  CosineSine result;
  asm("fsincos" : "=t"(result.cosine), "=u"(result.sine) : "0"(angle));
  return result;
}

}  // namespace fpu
