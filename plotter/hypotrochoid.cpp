#include "plotter/hypotrochoid.h"

#include <cstdint>

#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics.h"
#include "plotter/driver.h"

namespace {

using fpu::extended;

// What a parameter holds when its reply gives no number.
constexpr float unset_reply = 0.0f;
constexpr int dots_per_batch = 20;

}  // namespace

void draw_hypotrochoid() {
  float circle_ratio = unset_reply;
  float pen_position = unset_reply;
  const float angle_step = 0.0628318f;
  constexpr double arc_step_factor = 0.0628318;

  // Parameter entry.
  const auto centre_x =
      static_cast<float>(static_cast<std::int16_t>(screen_config.numxpixels / 2 - 1));
  const auto centre_y =
      static_cast<float>(static_cast<std::int16_t>(screen_config.numypixels / 2 - 1));
  pc::printf("Circle ratio (>=1: ");
  pc::scanf("%f", &circle_ratio);
  pc::printf("\nPen position (>1): ");
  pc::scanf("%f", &pen_position);

  // Axes and scale.
  pc::_clearscreen(pc::_GCLEARSCREEN);
  pc::_setcolor(static_cast<std::int16_t>(base_colour + 1));
  pc::_moveto(fpu::to_coordinate(centre_x), 0);
  pc::_lineto(fpu::to_coordinate(centre_x), screen_config.numypixels);
  pc::_moveto(0, fpu::to_coordinate(centre_y));
  pc::_lineto(screen_config.numxpixels, fpu::to_coordinate(centre_y));

  const extended ratio = circle_ratio;
  const extended scale = ((ratio * screen_config.numypixels) * extended{0.5}) /
                         ((ratio + pen_position) - extended{1.0});
  const float fixed_radius = fpu::store_single(scale);
  const float rolling_radius = fpu::store_single(scale / ratio);

  std::int16_t colour_counter = 1;
  pc::_setcolor(static_cast<std::int16_t>(screen_config.numcolors - 1));
  float centre_angle = 0.0f;
  if (pc::kbhit()) {
    return;
  }
  const double centre_distance = fpu::store_double(extended{fixed_radius} - rolling_radius);

  // Plotting, batch after batch.
  for (;;) {
    double centre_arc = fpu::store_double(extended{centre_angle} * centre_distance);
    const double arc_step = fpu::store_double(extended{centre_distance} * arc_step_factor);
    for (int dot = 0; dot < dots_per_batch; ++dot) {
      centre_arc = fpu::store_double(extended{arc_step} + centre_arc);
      centre_angle = fpu::store_single(extended{angle_step} + centre_angle);
      const double roll_angle = fpu::store_double(extended{centre_arc} / rolling_radius);
      // One instruction gives each angle's cosine and sine; the only trace of their order is
      // the report of a lost angle, where the cosine's comes before the sine's.
      const auto [cos_u, sin_u] = fpu::cosine_sine(roll_angle);
      const auto [cos_t, sin_t] = fpu::cosine_sine(centre_angle);
      const float dot_x =
          fpu::store_single(((pen_position * cos_u) + (cos_t * centre_distance)) + centre_x);
      const extended dot_y = ((pen_position * sin_u) - (sin_t * centre_distance)) + centre_y;
      fpu::store_single(dot_y);  // unused, but a row too large for a single is an overflow
      const std::int16_t row = fpu::to_coordinate(dot_y);
      const std::int16_t column = fpu::to_coordinate(dot_x);
      pc::_setpixel(column, row);
    }
    colour_counter = static_cast<std::int16_t>(colour_counter + 1);
    if (colour_counter > screen_config.numcolors - 2) {
      colour_counter = 0;
    }
    pc::_setcolor(colour_counter);
    if (pc::kbhit()) {
      return;
    }
  }
}
