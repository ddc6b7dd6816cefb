// The PC that the program runs on: its adapter, screen, display, console and speed, set up once
// at start-up. The services reach it through `machine()`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console_streams.h"
#include "platform/display.h"
#include "platform/pace.h"
#include "platform/screen.h"
#include "platform/settings.h"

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
  Adapter adapter = Adapter::vga;
  // Null when the display that was asked for could not be had: then no mode is accepted.
  std::unique_ptr<Display> display;
  Screen screen;
  GraphicsState graphics;
  Console console;
  Pace pace;
  // The report of the fault that is ending the program, for a display to leave in view.
  std::string fault_report;
  // Key tests still to pass before one reports a key; negative: no key is made up. Lets tests
  // and benchmarks stop a plot after a chosen number of batches.
  std::int64_t key_after_tests = -1;
};

Machine& machine();

// Starts the machine: the streams, the display the settings name (a line on standard error if
// it cannot be had), the adapter, the pace. Ends the previous run's state.
void power_on(const Settings& settings, const StandardStreams& streams = {});

// Starts the machine with a display already made, as tests do.
void power_on(const Settings& settings, std::unique_ptr<Display> display,
              const StandardStreams& streams = {});

// Writes the screen to the screenshot file, if one is set; a line on standard error if it
// cannot be written.
void take_screenshot();

// Puts the terminal back as it was found: the display's and standard input's modes.
void restore_terminal() noexcept;

}  // namespace host
