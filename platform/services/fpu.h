// The floating-point model: the arithmetic coprocessor as the plotter sees it. Arithmetic only:
// the extended format (`extended`), rounding where a value is stored, the conversion to a screen
// coordinate, cosine and sine, and what the arithmetic has raised since it was last asked
// (the three faults, lost angles, failed conversions). It neither reports nor ends anything:
// the run-time settles what is pending at the entry to every service.
#pragma once

#include <cstdint>

namespace fpu {

// The faults, numbered as in the run-time's report; the exit status is 128 + the number.
enum class Fault : int { invalid = 1, divide_by_zero = 3, overflow = 4 };

// The sticky fault flags, with the x87 status word's bit values.
constexpr std::uint16_t invalid_flag = 0x01;
constexpr std::uint16_t divide_by_zero_flag = 0x04;
constexpr std::uint16_t overflow_flag = 0x08;
constexpr std::uint16_t fault_flags = invalid_flag | divide_by_zero_flag | overflow_flag;

// What the arithmetic has raised and not yet handed over.
struct Pending {
  std::uint16_t flags = 0;
  std::uint32_t lost_angles = 0;         // each owes a cosine's and a sine's report
  std::uint32_t failed_conversions = 0;  // conversions to a coordinate that raised invalid
};

}  // namespace fpu

// The build picks the model: the host's x87 unit, or the software model of the same format.
#if defined(HYPOTROCHOID_FLOAT_SOFT)
#include "platform/services/fpu_soft.h"

namespace fpu {

using extended = soft::Extended;
using soft::CosineSine;
using soft::cosine_sine;
using soft::store_double;
using soft::store_single;
using soft::to_coordinate;

inline void reset() {
  soft::reset();
}

inline bool pending() {
  return soft::pending();
}

inline Pending take_pending() {
  const soft::Pending taken = soft::take_pending();
  return Pending{taken.flags, taken.lost_angles, taken.failed_conversions};
}

}  // namespace fpu
#else
#include "platform/services/fpu_x87.h"
#endif
