// How fast the soft model does the plot's arithmetic, dots per second, on any target it compiles
// for: the WebAssembly build's figure, where its wide products matter most. Each dot is the
// plotter's own arithmetic (plotter/curve_arithmetic.h: two angle steps, two cosine-sine pairs,
// the stores and conversions); the checksum of the coordinates keeps the work from being
// optimised away and shows that two builds computed the same dots.
//
// With the page's own optimisation (Emscripten's tools find Debian's acorn by NODE_PATH):
//
//   NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O3 -flto -I. tests/fpu/soft_plot_rate.cpp
//       platform/services/fpu/soft/*.cpp platform/services/fpu/soft/*/*.cpp
//       -sSINGLE_FILE -o soft_plot_rate.js && node soft_plot_rate.js [dots]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/services/fpu/soft/model.h"
#include "plotter/curve_arithmetic.h"

namespace {

using Soft = fpu::soft::Model;

struct Plotted {
  std::uint64_t checksum = 0;
  double seconds = 0;
};

// The curve of replies 12.25 and 15 on a 640 × 480 screen, in batches of twenty as the plot
// draws it.
Plotted plot(long dots) {
  const float pen_position = 15.0f;
  const curve::Radii radii = curve::radii<Soft>(12.25f, pen_position, 480);
  const curve::Curve curve{pen_position, 319.0f, 239.0f, radii.rolling_radius,
                           curve::centre_distance<Soft>(radii)};
  float centre_angle = 0.0f;
  Plotted plotted;
  const auto started = std::chrono::steady_clock::now();
  for (long dot = 0; dot < dots;) {
    curve::Batch<Soft> batch{curve, centre_angle};
    for (int in_batch = 0; in_batch < 20 && dot < dots; ++in_batch, ++dot) {
      const curve::Dot at = batch.next_dot();
      const auto row = static_cast<std::uint16_t>(at.row);
      const auto column = static_cast<std::uint16_t>(at.column);
      plotted.checksum = plotted.checksum * 31 + (std::uint64_t{row} << 16 | column);
    }
  }
  plotted.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return plotted;
}

}  // namespace

int main(int argc, char** argv) {
  const long dots = argc > 1 ? std::atol(argv[1]) : 2'000'000;
  Soft::reset();
  plot(dots / 10);  // warm up
  const Plotted plotted = plot(dots);
  std::printf("%ld dots in %.3f s: %.0f dots/s (%s, checksum %016llx)\n", dots, plotted.seconds,
              dots / plotted.seconds,
              fpu::soft::wide_by_halves ? "wide integers by halves" : "native wide integers",
              static_cast<unsigned long long>(plotted.checksum));
  return Soft::pending() ? 1 : 0;
}
