// The plot's arithmetic alone, as a yardstick for the real path: the same formats, operations,
// roundings and conversions per dot, with the same cosine and sine, and nothing else: no fault
// checks, no screen, no key test.
#pragma once

#include <cstdint>

namespace bench {

struct CurveParameters {
  float pen_position;
  float centre_x;
  float centre_y;
  float rolling_radius;
  double centre_distance;
};

// The working values of R = 3, P = 2 on the 640 x 480 screen, read at run time so that the
// compiler cannot fold them into the loop, as it cannot in the program.
CurveParameters worked_curve();

// Computes `dots` dots of the curve and returns a checksum of their coordinates, so that none
// of the work can be left out.
std::uint64_t bare_plot_loop(const CurveParameters& curve, std::int64_t dots);

}  // namespace bench
