// The model's cosine and sine of an angle in each format it takes: within the range, the
// evaluations of cosine_sine/; beyond it, 0 and 0, counted as a lost angle where it is a number.
#include <cstdint>

#include "platform/services/fpu/contract.h"
#include "platform/services/fpu/soft/cosine_sine/evaluations.h"
#include "platform/services/fpu/soft/model.h"
#include "platform/services/fpu/soft/x87_rules/nan_rule.h"

namespace fpu::soft {
namespace {

AngleRange range_of(Extended angle) {
  return angle_range(angle.sign_exponent(), angle.significand());
}
AngleRange range_of(double angle) {
  return angle_range(angle);
}
AngleRange range_of(float angle) {
  return angle_range(angle);
}

// What telling an angle beyond the range raises. A stored one was never loaded, so none of its
// NaNs raises anything;
template <typename Angle>
void compared_with_the_range(Angle /*angle*/) {}

// an extended one is compared as it stands, as the unit compares it.
template <>
void compared_with_the_range(Extended angle) {
  compared(angle);
}

template <typename Angle>
Model::CosineSine cosine_sine_of(Angle angle) {
  const AngleRange range = range_of(angle);
  if (!range.beyond) [[likely]] {
    return cosine_sine_within_range(operand(angle));
  }
  status.lost_angles += range.lost ? 1 : 0;
  compared_with_the_range(angle);
  return Model::CosineSine{};
}

}  // namespace

Model::CosineSine Model::cosine_sine(Extended angle) {
  return cosine_sine_of(angle);
}

Model::CosineSine Model::cosine_sine(double angle) {
  return cosine_sine_of(angle);
}

Model::CosineSine Model::cosine_sine(float angle) {
  return cosine_sine_of(angle);
}

}  // namespace fpu::soft
