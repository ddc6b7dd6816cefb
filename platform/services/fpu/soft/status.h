// The soft model's stand-in for the unit's status word: the sticky fault flags, with the counts
// of what else is pending. One per machine, as the PC had one coprocessor.
#pragma once

#include <cstdint>

#include "platform/services/fpu/contract.h"

namespace fpu::soft {

inline Pending status;

inline void set_flag(std::uint16_t flag) {
  status.flags |= flag;
}

}  // namespace fpu::soft
