/*
 * Computes a curve's dots with x87 arithmetic and folds their coordinates into a checksum. The
 * small helpers each wrap one x87 instruction, so that values are rounded to float or double, or
 * cut to 16 bits, just where the loop asks for it. worked_curve supplies parameters that
 * bare_plot_loop can take.
 */
#include "bench/bare_loop.h"

namespace bench {
namespace {

using extended = long double;

inline void cosine_sine(extended angle, extended& cosine, extended& sine) {
  asm("fsincos" : "=t"(cosine), "=u"(sine) : "0"(angle));
}

inline std::int16_t coordinate(extended value) {
  std::int64_t whole;
  // fisttp truncates towards zero whatever the rounding mode, and pops its operand, hence the "st"
  // clobber.
  asm("fisttpll %0" : "=m"(whole) : "t"(value) : "st");
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

inline float single(extended value) {
  float stored;
  asm("fsts %0" : "=m"(stored) : "t"(value));
  return stored;
}

inline double to_double(extended value) {
  double stored;
  asm("fstl %0" : "=m"(stored) : "t"(value));
  return stored;
}

}  // namespace

CurveParameters worked_curve() {
  static volatile float pen = 2.0f;
  static volatile float cx = 319.0f;
  static volatile float cy = 239.0f;
  static volatile float rolling = 60.0f;
  static volatile double distance = 120.0;
  return CurveParameters{pen, cx, cy, rolling, distance};
}

std::uint64_t bare_plot_loop(const CurveParameters& curve, std::int64_t dots) {
  const float pen = curve.pen_position;
  const float cx = curve.centre_x;
  const float cy = curve.centre_y;
  const float rolling = curve.rolling_radius;
  const double distance = curve.centre_distance;
  const float angle_step = 0.0628318f;
  float t = 0.0f;
  std::uint64_t checksum = 0;
  while (dots > 0) {
    // Taken afresh from t every 20 dots, so the rounding errors that build up in s last one batch
    // at most.
    double s = to_double(extended{t} * distance);
    const double ds = to_double(extended{distance} * 0.0628318);
    for (int dot = 0; dot < 20 && dots > 0; ++dot, --dots) {
      s = to_double(extended{ds} + s);
      t = single(extended{angle_step} + t);
      const double u = to_double(extended{s} / rolling);
      extended cos_u, sin_u, cos_t, sin_t;
      cosine_sine(u, cos_u, sin_u);
      cosine_sine(t, cos_t, sin_t);
      // With the worked curve the first dot has t = 0.0628 and u = 0.1257, giving x = 440.7 and y
      // = 231.7.
      const float x = single(((pen * cos_u) + (cos_t * distance)) + cx);
      const extended y = ((pen * sin_u) - (sin_t * distance)) + cy;
      single(y);
      // y goes in the high 16 bits, x in the low: 231 and 440 add 15139256.
      checksum += static_cast<std::uint16_t>(coordinate(y)) * 65536u +
                  static_cast<std::uint16_t>(coordinate(x));
    }
  }
  return checksum;
}

}  // namespace bench
