#include "platform/machine.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>

#include "platform/fpu.h"
#include "platform/screenshot.h"
#include "platform/write_all.h"

namespace host {
namespace {

Machine the_machine;

void write_line(int fd, const std::string& line) {
  write_all(fd, line + "\n");
}

// A break ends the program at once with the signal's own status; only the terminal is put
// back first.
void on_break(int signal_number) {
  restore_terminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_break_handlers() {
  struct sigaction action {};
  action.sa_handler = on_break;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
  // A stream whose reader has gone loses its output; the program goes on.
  std::signal(SIGPIPE, SIG_IGN);
}

void start(const Settings& settings, const StandardStreams& streams) {
  Machine& m = the_machine;
  m.settings = settings;
  m.adapter = settings.adapter;
  m.screen.set_text_mode();
  m.graphics = GraphicsState{};
  m.graphics.colour = 7;
  m.console.start(streams);
  m.key_after_tests =
      settings.key_after ? static_cast<std::int64_t>(*settings.key_after) : std::int64_t{-1};
  fpu::reset();
  install_break_handlers();
}

void set_pace(Machine& m) {
  // Where the plot is shown it forms visibly, a batch a frame; unseen, it runs flat out.
  constexpr std::uint32_t visible_pace = 1200;
  const bool shown = m.display && m.display->visible();
  m.pace.set(m.settings.speed.value_or(shown ? visible_pace : 0));
}

}  // namespace

Machine& machine() {
  return the_machine;
}

void power_on(const Settings& settings, const StandardStreams& streams) {
  start(settings, streams);
  Machine& m = the_machine;
  std::string why_not;
  m.display = open_display(settings.display, m.console.streams(), why_not);
  if (!m.display) {
    write_line(streams.error, why_not);
  }
  set_pace(m);
}

void power_on(const Settings& settings, std::unique_ptr<Display> display,
              const StandardStreams& streams) {
  start(settings, streams);
  the_machine.display = std::move(display);
  set_pace(the_machine);
}

void take_screenshot() {
  Machine& m = the_machine;
  if (m.settings.screenshot.empty() || !m.screen.graphics()) {
    return;
  }
  std::string error;
  if (!write_screenshot(m.screen, m.settings.screenshot, error)) {
    write_line(m.console.streams().error,
               "hypotrochoid: cannot write screenshot " + m.settings.screenshot + ": " + error);
  }
}

void restore_terminal() noexcept {
  if (the_machine.display) {
    the_machine.display->restore_terminal();
  }
  the_machine.console.input_modes().restore();
}

}  // namespace host
