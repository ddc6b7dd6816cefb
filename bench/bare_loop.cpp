/*
 * Builds one fixed curve from run-time inputs, then sums its packed dot coordinates batch by
 * batch.
 */
#include "bench/bare_loop.h"

#include "platform/services/fpu.h"

namespace bench {

curve::Curve worked_curve() {
  static volatile float circle_ratio = 3.0f;
  static volatile float pen_position = 2.0f;
  static volatile std::int16_t width = 640;
  static volatile std::int16_t height = 480;
  const float pen = pen_position;
  const std::int16_t screen_height = height;
  const curve::Radii radii = curve::radii<fpu::Model>(circle_ratio, pen, screen_height);
  // Integer halves less one: 640 gives 319, 480 gives 239.
  return curve::Curve{pen, static_cast<float>(width / 2 - 1),
                      static_cast<float>(screen_height / 2 - 1), radii.rolling_radius,
                      curve::centre_distance<fpu::Model>(radii)};
}

std::uint64_t bare_plot_loop(const curve::Curve& curve, std::int64_t dots) {
  float centre_angle = 0.0f;
  std::uint64_t checksum = 0;
  while (dots > 0) {
    curve::Batch<fpu::Model> batch{curve, centre_angle};
    // Both loops share the countdown, so 45 dots run as 20, 20 and 5.
    for (int dot = 0; dot < 20 && dots > 0; ++dot, --dots) {
      const curve::Dot at = batch.next_dot();
      // Row takes the upper 16 bits, column the lower; the casts make a row of -1 count as 65535.
      checksum +=
          static_cast<std::uint16_t>(at.row) * 65536u + static_cast<std::uint16_t>(at.column);
    }
  }
  return checksum;
}

}  // namespace bench
