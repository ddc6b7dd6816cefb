// The floating-point model: the arithmetic coprocessor as the plotter sees it. Arithmetic only:
// the extended format (`extended`), rounding where a value is stored, the conversion to a screen
// coordinate, cosine and sine, and what the arithmetic has raised since it was last asked
// (the three faults, lost angles, failed conversions). It neither reports nor ends anything:
// the run-time settles what is pending at the entry to every service.
//
// The build picks the model (HYPOTROCHOID_FLOAT): the host's x87 unit, or the software model of
// the same format. Both keep the contract of fpu/contract.h; these names are the only door to
// either.
#pragma once

#include <cstdint>

#include "platform/services/fpu/contract.h"

#if defined(HYPOTROCHOID_FLOAT_SOFT)
#include "platform/services/fpu/soft/model.h"
#else
#include "platform/services/fpu/x87/model.h"
#endif

namespace fpu {

#if defined(HYPOTROCHOID_FLOAT_SOFT)
using Model = soft::Model;
#else
using Model = x87::Model;
#endif
static_assert(ArithmeticModel<Model>);

using extended = Model::Extended;
using CosineSine = Model::CosineSine;

inline void reset() {
  Model::reset();
}
inline bool pending() {
  return Model::pending();
}
inline Pending take_pending() {
  return Model::take_pending();
}
inline float store_single(extended value) {
  return Model::store_single(value);
}
inline double store_double(extended value) {
  return Model::store_double(value);
}
inline std::int16_t to_coordinate(extended value) {
  return Model::to_coordinate(value);
}
inline CosineSine cosine_sine(extended angle) {
  return Model::cosine_sine(angle);
}
inline CosineSine cosine_sine(double angle) {
  return Model::cosine_sine(angle);
}
inline CosineSine cosine_sine(float angle) {
  return Model::cosine_sine(angle);
}

}  // namespace fpu
