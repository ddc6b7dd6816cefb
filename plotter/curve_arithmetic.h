// The curve's arithmetic, over any floating-point model of the contract: the scale from the
// replies, and the dots of a batch. The plotter runs it on the build's model; the yardsticks that
// time the arithmetic alone (bench/bare_loop.cpp on the build's model, tests/fpu/soft_plot_rate.cpp
// on the software one) run this same code. The values are those of the glossary at the top of
// hypotrochoid.cpp, under the same names.
#pragma once

#include <cstdint>

#include "platform/services/fpu/contract.h"

namespace curve {

// The same decimal twice, as two different numbers: the step of t as a single, and the factor of
// s's step as a double.
inline constexpr float angle_step = 0.0628318f;
inline constexpr double arc_step_factor = 0.0628318;

// A and B, each rounded to single from the same unrounded scale.
struct Radii {
  float fixed_radius;
  float rolling_radius;
};

// a = ((R * height) * 0.5) / ((R + P) - 1.0), kept extended; A is a, B is a / R.
template <fpu::ArithmeticModel Model>
Radii radii(float circle_ratio, float pen_position, std::int16_t screen_height) {
  using Extended = typename Model::Extended;
  const Extended ratio = circle_ratio;
  const Extended scale =
      ((ratio * screen_height) * Extended{0.5}) / ((ratio + pen_position) - Extended{1.0});
  return Radii{Model::store_single(scale), Model::store_single(scale / ratio)};
}

// D = A - B, rounded to double.
template <fpu::ArithmeticModel Model>
double centre_distance(const Radii& radii) {
  using Extended = typename Model::Extended;
  return Model::store_double(Extended{radii.fixed_radius} - radii.rolling_radius);
}

// What stays fixed while the curve is plotted.
struct Curve {
  float pen_position;      // P
  float centre_x;          // cx
  float centre_y;          // cy
  float rolling_radius;    // B
  double centre_distance;  // D
};

// Where a dot is drawn.
struct Dot {
  std::int16_t column;
  std::int16_t row;
};

// One batch: s set back to t * D and its step ds worked out, then dot after dot, each advancing
// s and t before it is computed. t is the caller's, carried from batch to batch.
template <fpu::ArithmeticModel Model>
class Batch {
  using Extended = typename Model::Extended;

 public:
  Batch(const Curve& curve, float& centre_angle)
      : curve_(curve),
        centre_angle_(centre_angle),
        centre_arc_(Model::store_double(Extended{centre_angle} * curve.centre_distance)),
        arc_step_(Model::store_double(Extended{curve.centre_distance} * arc_step_factor)) {}

  Dot next_dot() {
    const float pen_position = curve_.pen_position;
    const double centre_distance = curve_.centre_distance;
    centre_arc_ = Model::store_double(Extended{arc_step_} + centre_arc_);
    centre_angle_ = Model::store_single(Extended{angle_step} + centre_angle_);
    const double roll_angle = Model::store_double(Extended{centre_arc_} / curve_.rolling_radius);
    // One instruction gives each angle's cosine and sine; the only trace of their order is the
    // report of a lost angle, where the cosine's comes before the sine's.
    const auto [cos_u, sin_u] = Model::cosine_sine(roll_angle);
    const auto [cos_t, sin_t] = Model::cosine_sine(centre_angle_);
    const float dot_x =
        Model::store_single(((pen_position * cos_u) + (cos_t * centre_distance)) + curve_.centre_x);
    const Extended dot_y = ((pen_position * sin_u) - (sin_t * centre_distance)) + curve_.centre_y;
    Model::store_single(dot_y);  // unused, but a row too large for a single is an overflow
    const std::int16_t row = Model::to_coordinate(dot_y);
    const std::int16_t column = Model::to_coordinate(dot_x);
    return Dot{column, row};
  }

 private:
  const Curve& curve_;
  float& centre_angle_;  // t
  double centre_arc_;    // s
  double arc_step_;      // ds
};

}  // namespace curve
