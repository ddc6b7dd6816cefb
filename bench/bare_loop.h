// The plot's arithmetic alone, as a yardstick for the real path: the plotter's own arithmetic of
// the dots (plotter/curve_arithmetic.h), on the build's floating-point model, and nothing else:
// no service calls (so nothing settles what the arithmetic raises), no screen, no key test.
#pragma once

#include <cstdint>

#include "plotter/curve_arithmetic.h"

namespace bench {

// The working values of R = 3, P = 2 on the 640 x 480 screen, from replies read at run time so
// that the compiler cannot fold them into the loop, as it cannot in the program.
curve::Curve worked_curve();

// Computes `dots` dots of the curve, in batches of twenty as the plot does, and returns a
// checksum of their coordinates, so that none of the work can be left out.
std::uint64_t bare_plot_loop(const curve::Curve& curve, std::int64_t dots);

}  // namespace bench
