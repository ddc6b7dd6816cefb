// The PC that the program runs on: its terminal, screen, display, adapter, console, speed and
// screenshots, set up when it is powered on. The services reach it through `machine()` and ask
// its parts for what they do; the parts are handed what they need when they are made and never
// reach back for it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/machine/console/console.h"
#include "platform/machine/graphics_adapter.h"
#include "platform/machine/host_lines.h"
#include "platform/machine/monitor.h"
#include "platform/machine/pace.h"
#include "platform/machine/recording.h"
#include "platform/machine/run_end.h"
#include "platform/machine/screenshot_taker.h"
#include "platform/machine/settings.h"
#include "platform/screen/screen.h"
#include "platform/system/terminal.h"

namespace host {

class Machine {
 public:
  // Starts the machine: the streams, the display the settings name (a line on standard error if
  // it cannot be had), the adapter, the console, the pace. Ends the previous run's state.
  void power_on(const Settings& settings, const StandardStreams& streams = {});
  // Starts the machine with a display already made, as tests do.
  void power_on(const Settings& settings, std::unique_ptr<Display> display,
                const StandardStreams& streams = {});

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  GraphicsAdapter& adapter() { return *adapter_; }
  Console& console() { return *console_; }
  Pace& pace() { return pace_; }
  Monitor& monitor() { return *monitor_; }
  Recording& recording() { return *recording_; }

  // Writes the screen to the screenshot file, if one is set and a graphics mode is; then, if a
  // break came meanwhile, ends the run, the picture saved as it stood.
  void take_screenshot_then_end_on_break();

  // Ends the run with `status`: writes out the console's buffer, saves the picture, keeps a
  // fault's picture (its report `fault_report`) in view until it is dismissed, puts the terminal
  // back, writes the report again where the picture alone showed it, and ends the process. A
  // break that comes meanwhile ends it as a break does, the picture saved.
  [[noreturn]] void power_off(int status, std::string_view fault_report = {});

  // Ends the run on the break that its handler recorded: the terminal as it was found, the
  // screenshot of the picture as it stood, the host's own lines held for the normal screen, then
  // the signal's own end. Buffered output is lost, as on DOS.
  [[noreturn]] void end_on_break();

 private:
  void start(const Settings& settings, const StandardStreams& streams);
  void open_terminal_keys(const StandardStreams& streams);
  void attach(std::unique_ptr<Display> display);
  // Lists what ending the run does, in order, for every way out.
  void list_what_ending_does();
  // The screenshot of the picture as it stood, and on the program's own end a fault's picture
  // held until it is dismissed.
  void save_picture(WayOut way);

  Settings settings_;
  StandardStreams streams_;
  // The terminal keys can be read from (see `DisplayStreams`), and the controlling terminal
  // opened for it when standard input is not one.
  int terminal_keys_ = -1;
  int opened_terminal_ = -1;
  Terminal terminal_;
  Screen screen_;
  Pace pace_;
  // Made anew at every power-on, in this order, each handed the ones before it.
  std::optional<HostLines> host_lines_;
  std::optional<ScreenshotTaker> screenshots_;
  std::optional<Recording> recording_;
  std::optional<Monitor> monitor_;
  std::optional<GraphicsAdapter> adapter_;
  std::unique_ptr<Console> console_;
  RunEnd run_end_;
  // The program's own end holds the picture: a fault's report is drawn on it.
  bool hold_picture_ = false;
};

// The one machine.
Machine& machine();

}  // namespace host
