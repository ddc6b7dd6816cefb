// The program driver: picks the graphics mode, runs the plotter, restores the display.
#pragma once

#include <cstdint>

#include "platform/services/graphics.h"

// Set to 3 once a mode is accepted; the axes are drawn in colour index base_colour + 1.
extern std::int16_t base_colour;
// The chosen mode's configuration, filled once right after the mode is set.
extern pc::videoconfig screen_config;

// The number of the graphics mode now set, or 0 when none was accepted.
std::int16_t pick_video_mode();
