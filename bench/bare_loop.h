// The plot's arithmetic alone, as a yardstick for the real path: the same formats, operations,
// roundings and conversions per dot, with the same cosine and sine, and nothing else: no fault
// checks, no screen, no key test.
#pragma once

#include <cstdint>

namespace bench {

// Computes `dots` dots of the curve for R = 3, P = 2 on the 640 x 480 screen and returns a
// checksum of their coordinates, so that none of the work can be left out.
std::uint64_t bare_plot_loop(std::int64_t dots);

}  // namespace bench
