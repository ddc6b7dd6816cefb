// How fast the soft model does the plot's arithmetic, dots per second, on any target it compiles
// for: the WebAssembly build's figure, where its wide products matter most. Each dot is the
// plotter's own sequence (two angle steps, two cosine-sine pairs, the stores and conversions);
// the checksum of the coordinates keeps the work from being optimised away and shows that two
// builds computed the same dots.
//
//   em++ -std=c++20 -O2 -I. tests/fpu/soft_plot_rate.cpp platform/services/fpu/soft/*.cpp
//       platform/services/fpu/soft/*/*.cpp
//       -sSINGLE_FILE -o soft_plot_rate.js && node soft_plot_rate.js [dots]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/services/fpu/soft/model.h"

namespace {

using fpu::soft::Extended;
using Soft = fpu::soft::Model;

struct Plotted {
  std::uint64_t checksum = 0;
  double seconds = 0;
};

// The curve of replies 12.25 and 15 on a 640 × 480 screen.
Plotted plot(long dots) {
  const float circle_ratio = 12.25f;
  const float pen_position = 15.0f;
  const float angle_step = 0.0628318f;
  const double arc_step_factor = 0.0628318;
  const float centre_x = 319.0f;
  const float centre_y = 239.0f;
  const Extended ratio = circle_ratio;
  const Extended scale =
      ((ratio * std::int16_t{480}) * Extended{0.5}) / ((ratio + pen_position) - Extended{1.0});
  const float fixed_radius = Soft::store_single(scale);
  const float rolling_radius = Soft::store_single(scale / ratio);
  const double centre_distance = Soft::store_double(Extended{fixed_radius} - rolling_radius);
  float centre_angle = 0.0f;
  double centre_arc = 0.0;
  const double arc_step = Soft::store_double(Extended{centre_distance} * arc_step_factor);
  Plotted plotted;
  const auto started = std::chrono::steady_clock::now();
  for (long dot = 0; dot < dots; ++dot) {
    centre_arc = Soft::store_double(Extended{arc_step} + centre_arc);
    centre_angle = Soft::store_single(Extended{angle_step} + centre_angle);
    const double roll_angle = Soft::store_double(Extended{centre_arc} / rolling_radius);
    const auto [cos_u, sin_u] = Soft::cosine_sine(roll_angle);
    const auto [cos_t, sin_t] = Soft::cosine_sine(centre_angle);
    const float dot_x =
        Soft::store_single(((pen_position * cos_u) + (cos_t * centre_distance)) + centre_x);
    const Extended dot_y = ((pen_position * sin_u) - (sin_t * centre_distance)) + centre_y;
    Soft::store_single(dot_y);
    const auto row = static_cast<std::uint16_t>(Soft::to_coordinate(dot_y));
    const auto column = static_cast<std::uint16_t>(Soft::to_coordinate(dot_x));
    plotted.checksum = plotted.checksum * 31 + (std::uint64_t{row} << 16 | column);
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
