// The PC that the program runs on: its adapter, screen, display, console and speed, set up once
// at start-up. The services reach it through `machine()`; its parts are handed what they need
// when it is made and never reach back for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"
#include "platform/machine/console_streams.h"
#include "platform/machine/pace.h"
#include "platform/machine/settings.h"
#include "platform/screen/screen.h"
#include "platform/system/terminal.h"

namespace host {

// The state of the graphics library between calls.
struct GraphicsState {
  std::int16_t colour = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint64_t dots = 0;  // `_setpixel` calls, on or off the screen: what the pace counts
};

struct Machine {
  Settings settings;
  const AdapterDescription* adapter = &describe(Adapter::vga);
  Terminal terminal;
  Screen screen;
  // Null when the display that was asked for could not be had: then no mode is accepted.
  std::unique_ptr<Display> display;
  DisplayChoice display_kind = DisplayChoice::none;
  GraphicsState graphics;
  Console console{screen, terminal};
  Pace pace;
  // The report of the fault that is ending the program, written again once the terminal's
  // normal screen is back.
  std::string fault_report;
  // A screenshot that cannot be written is reported once a run.
  bool screenshot_failure_reported = false;
};

Machine& machine();

// Starts the machine: the streams, the display the settings name (a line on standard error if
// it cannot be had), the adapter, the pace. Ends the previous run's state.
void power_on(const Settings& settings, const StandardStreams& streams = {});

// Starts the machine with a display already made, as tests do.
void power_on(const Settings& settings, std::unique_ptr<Display> display, DisplayChoice kind,
              const StandardStreams& streams = {});

// Writes the screen to the screenshot file, if one is set and a graphics mode is; a line on
// standard error, once a run, if it cannot be written. A break that came meanwhile then ends the
// run, the picture saved as it stood.
void take_screenshot();

// Ends the run with `status`: writes out the console's buffer, keeps a fault's picture in view
// until it is dismissed, puts the terminal back and ends the process.
[[noreturn]] void power_off(int status);

// Ends the run on the break that its handler recorded: the terminal as it was found, the
// screenshot of the picture as it stood, the host's own lines held for the normal screen, then
// the signal's own end. Buffered output is lost, as on DOS.
[[noreturn]] void end_on_break();

}  // namespace host
