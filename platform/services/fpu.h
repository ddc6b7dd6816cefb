// The floating-point model: the arithmetic coprocessor as the plotter sees it. Arithmetic only:
// the extended format (`extended`), rounding where a value is stored, the conversion to a screen
// coordinate, cosine and sine, and what the arithmetic has raised since it was last asked
// (the three faults, lost angles, failed conversions). It neither reports nor ends anything:
// the run-time settles what is pending at the entry to every service.
#pragma once

#include "platform/services/fpu_faults.h"

// The build picks the model: the host's x87 unit, or the software model of the same format.
#if defined(HYPOTROCHOID_FLOAT_SOFT)
#include "platform/services/fpu_soft.h"

namespace fpu {

using extended = soft::Extended;
using soft::cosine_sine;
using soft::CosineSine;
using soft::store_double;
using soft::store_single;
using soft::to_coordinate;

inline void reset() {
  soft::reset();
}

inline bool pending() {
  return soft::pending();
}

using soft::take_pending;

}  // namespace fpu
#else
#include "platform/services/fpu_x87.h"
#endif
