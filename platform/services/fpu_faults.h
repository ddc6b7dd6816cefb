// What both floating-point models raise: the three faults, their sticky flags with the x87
// status word's bit values, and what is pending until the run-time takes it.
#pragma once

#include <cstdint>

namespace fpu {

// The faults, numbered as in the run-time's report; the exit status is 128 + the number.
enum class Fault : int { invalid = 1, divide_by_zero = 3, overflow = 4 };

constexpr std::uint16_t invalid_flag = 0x01;
constexpr std::uint16_t divide_by_zero_flag = 0x04;
constexpr std::uint16_t overflow_flag = 0x08;
constexpr std::uint16_t fault_flags = invalid_flag | divide_by_zero_flag | overflow_flag;

// What the arithmetic has raised and not yet handed over.
struct Pending {
  std::uint16_t flags = 0;
  std::uint32_t lost_angles = 0;         // finite angles beyond 2^31: a cosine's and a sine's
                                         // report each
  std::uint32_t failed_conversions = 0;  // conversions to a coordinate that raised invalid
};

}  // namespace fpu
