/*
 * Picks a graphics mode, leaves its configuration in globals the plotter reads, plots until a key
 * is pressed, then restores the default mode.
 */
#include "plotter/driver.h"

#include "platform/services/console.h"
#include "plotter/hypotrochoid.h"

std::int16_t base_colour = 0;
pc::videoconfig screen_config = {};

namespace {
const char mode_not_supported[] = "Mode not supported";
}

std::int16_t pick_video_mode() {
  // Each test also sets the mode, so the first one accepted stays in force and the order is the
  // preference.
  if (pc::_setvideomode(pc::_VRES16COLOR) != 0) {
    return pc::_VRES16COLOR;
  }
  if (pc::_setvideomode(pc::_ERESCOLOR) != 0) {
    return pc::_ERESCOLOR;
  }
  if (pc::_setvideomode(pc::_HRES16COLOR) != 0) {
    return pc::_HRES16COLOR;
  }
  if (pc::_setvideomode(pc::_MRES4COLOR) != 0) {
    return pc::_MRES4COLOR;
  }
  return 0;
}

void take_up_video_mode() {
  base_colour = 3;
  pc::_getvideoconfig(&screen_config);
}

std::int16_t set_up_graphics() {
  const std::int16_t mode = pick_video_mode();
  if (mode != 0) {
    take_up_video_mode();
  }
  return mode;
}

std::int16_t program_main(int /*argc*/, char* /*argv*/[]) {
  if (set_up_graphics() == 0) {
    pc::printf("%s\n", mode_not_supported);
    // Ends with status 0 even though nothing was plotted.
    pc::exit(0);
  }
  draw_hypotrochoid();
  pc::_clearscreen(pc::_GCLEARSCREEN);
  // The mode call's own result becomes the return value, not a fixed 0.
  return pc::_setvideomode(pc::_DEFAULTMODE);
}
