// The hypotrochoid: a pen fixed to a circle of radius B that rolls inside a fixed circle of
// radius A, both in pixels, traced about the screen's centre. On the screen (y grows downward) a
// dot lies at x = cx + P cos u + D cos t, y = cy + P sin u - D sin t.
//
// The numbers, and why each is kept at its width. The program's variables were singles and
// doubles, and its arithmetic the coprocessor's extended format: every operation is done in
// extended, and a value is rounded only where it is stored. Which values are rounded, and to
// what, decides where the dots land, so each is stored exactly as the original stored it.
//
//   R   circle_ratio     single    the first reply: A / B. A single because "%f" reads into one.
//   P   pen_position     single    the second reply: the pen's distance from the rolling centre,
//                                  in pixels (P itself, not P * B). A single for the same reason.
//   cx  centre_x         single    the screen's centre, width / 2 - 1 and height / 2 - 1 in
//   cy  centre_y                   16-bit integers: whole numbers, which a single holds exactly.
//   a   (the scale)      extended  ((R * height) * 0.5) / ((R + P) - 1.0), chosen so that
//                                  D + P * B, the extreme radius of a pen P * B from the rolling
//                                  centre, is half the screen's height. Never stored.
//   A   fixed_radius     single    a rounded: the fixed circle's radius.
//   B   rolling_radius   single    a / R rounded, from the unrounded a: the rolling circle's
//                                  radius. From A instead, R = P = 1.1 would give 200, not
//                                  199.99998474121094, and D 20.
//   D   centre_distance  double    A - B, the radius on which the rolling centre travels. A
//                                  double: the difference of two singles is often no single
//                                  (79.99999618530273 for R = 2.5, P = 3).
//   t   centre_angle     single    the rolling centre's angle, in radians: from 0, advanced by dt
//                                  before each dot. A single: from 2^20 on it steps by 0.125, and
//                                  at 2^21 (dot 25,165,009) t + dt rounds back to t, and every
//                                  batch draws the same twenty dots.
//   dt  angle_step       single    0.0628318 as a single (0.06283179670572281): about a hundredth
//                                  of a turn, so five batches of twenty dots make about one turn.
//   s   centre_arc       double    the arc t * D that the rolling centre has travelled: set back
//                                  to t * D at the start of each batch, then advanced by ds, so
//                                  that within a batch it drifts from t * D (t steps by the
//                                  single dt, s by the double ds).
//   ds  arc_step         double    D * 0.0628318 with 0.0628318 as a double, not dt: the same
//                                  decimal as dt, a different number.
//   u   roll_angle       double    s / B: how far the rolling circle has turned. Beyond 2^31 its
//                                  cosine and sine are lost (0, with a report each): only when
//                                  D / B, about R - 1, exceeds 1024.
//   x   dot_x            single    the dot's column before it becomes a coordinate, rounded: far
//                                  out its fraction is lost (a single steps by 1/64 at 2^17).
//   y   dot_y            extended  the dot's row, converted unrounded. Also rounded to a single
//                                  that nothing uses: a row too large for one is an overflow.
//
// A coordinate is a value truncated toward zero to a 64-bit integer, of which the low 16 bits
// count: a dot beyond the 16-bit range lands wrapped. The arithmetic of the scale and of the dots
// is in curve_arithmetic.h, shared with the yardsticks that time it alone.
#include "plotter/hypotrochoid.h"

#include <cstdint>

#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/graphics.h"
#include "plotter/curve_arithmetic.h"
#include "plotter/driver.h"

namespace {

// What a parameter holds when its reply gives no number.
constexpr float unset_reply = 0.0f;
constexpr int dots_per_batch = 20;

}  // namespace

void draw_hypotrochoid() {
  float circle_ratio = unset_reply;
  float pen_position = unset_reply;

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

  const curve::Radii radii =
      curve::radii<fpu::Model>(circle_ratio, pen_position, screen_config.numypixels);

  std::int16_t colour_counter = 1;
  pc::_setcolor(static_cast<std::int16_t>(screen_config.numcolors - 1));
  float centre_angle = 0.0f;
  if (pc::kbhit()) {
    return;
  }
  const double centre_distance = curve::centre_distance<fpu::Model>(radii);
  const curve::Curve curve{pen_position, centre_x, centre_y, radii.rolling_radius, centre_distance};

  // Plotting, batch after batch.
  for (;;) {
    curve::Batch<fpu::Model> batch{curve, centre_angle};
    for (int dot = 0; dot < dots_per_batch; ++dot) {
      const curve::Dot at = batch.next_dot();
      pc::_setpixel(at.column, at.row);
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
