// The arithmetic coprocessor on the host's own x87 unit: the extended format is `long double`,
// stores round with the x87's own instructions, and the unit's sticky flags record the faults.
//
// Exceptions stay masked, so an operation that faults raises a sticky flag and goes on with an
// infinity or a NaN. What the arithmetic owes the program beyond the flags (a lost angle, a
// failed conversion) is counted here without a branch; the run-time settles all of it at the
// next service call. Nothing on the plot's path through a dot calls out, so the compiler keeps
// its working values in registers.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the x87 model needs long double to be the x87 80-bit extended format");

namespace fpu {

using extended = long double;

struct CosineSine {
  extended cosine;
  extended sine;
};

namespace detail {
// What the arithmetic owes beyond the unit's flags, until the run-time takes it.
struct Owed {
  std::uint32_t lost_angles = 0;  // finite angles beyond range: a cosine and a sine report each
  std::uint32_t failed_conversions = 0;
};
inline Owed owed;

inline std::uint16_t status_word() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status));
  return status;
}
}  // namespace detail

// Round to nearest, every exception masked, no flag raised: the state a run starts in.
inline void reset() {
  // All six exceptions masked, 64-bit significands, rounding to nearest.
  const std::uint16_t control = 0x037F;
  asm volatile("fldcw %0\n\tfnclex" : : "m"(control));
  detail::owed = detail::Owed{};
}

// Whether anything is owed: a fault flag, a lost angle or a failed conversion. One read of the
// status word costs the plot less than testing every stored value would.
inline bool pending() {
  return ((detail::status_word() & fault_flags) | detail::owed.lost_angles |
          detail::owed.failed_conversions) != 0;
}

// What is owed, handed over and cleared.
inline Pending take_pending() {
  const Pending taken{static_cast<std::uint16_t>(detail::status_word() & fault_flags),
                      detail::owed.lost_angles, detail::owed.failed_conversions};
  asm volatile("fnclex");
  detail::owed = detail::Owed{};
  return taken;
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

namespace detail {
inline CosineSine fsincos(extended angle) {
  CosineSine result;
  asm("fsincos" : "=t"(result.cosine), "=u"(result.sine) : "0"(angle));
  return result;
}

// The angle's cosine and sine, or 0 and 0 for an angle beyond range (passed here as 0), which
// is owed a report when finite. Without a branch, so the plot's working values can stay in
// registers across it.
inline CosineSine within_range(extended angle, bool beyond, bool finite) {
  owed.lost_angles += static_cast<std::uint32_t>(beyond & finite);
  const CosineSine computed = fsincos(angle);
  return CosineSine{beyond ? 0.0L : computed.cosine, beyond ? 0.0L : computed.sine};
}
}  // namespace detail

// Cosine and sine of an angle in radians, in extended precision. Beyond 2^31 in magnitude the
// run-time gives up: each is 0, and a finite angle is owed a report of the total loss of
// precision. An angle that is no number at all came from a fault, which is reported instead.
inline CosineSine cosine_sine(extended angle) {
  constexpr extended largest_angle = 0x1p31L;
  struct Bits {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    std::uint16_t padding[3];
  };
  const bool beyond = !(angle <= largest_angle && angle >= -largest_angle);
  const bool finite = (std::bit_cast<Bits>(angle).sign_exponent & 0x7FFF) != 0x7FFF;
  return detail::within_range(beyond ? 0.0L : angle, beyond, finite);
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
