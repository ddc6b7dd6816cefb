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

// What the driver does once a mode is accepted, before the plot: the base colour set and the
// mode's configuration recorded for the plotter.
void take_up_video_mode();

// The driver's set-up, as the program runs it and as tests and benchmarks start the plotter:
// the mode picked and, when one was accepted, taken up. The mode's number, or 0 for none.
std::int16_t set_up_graphics();
