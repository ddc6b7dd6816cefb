#include "platform/machine/machine.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/machine/breaks.h"
#include "platform/machine/screenshot.h"
#include "platform/system/write_all.h"

namespace host {
namespace {

Machine the_machine;

void write_line(int fd, const std::string& line) {
  write_all(fd, line + "\n");
}

void start(const Settings& settings, const StandardStreams& streams) {
  Machine& m = the_machine;
  m.display.reset();
  m.settings = settings;
  m.adapter = &describe(settings.adapter);
  m.terminal.take(streams.input, streams.output);
  m.screen.set_text_mode();
  m.graphics = GraphicsState{};
  m.graphics.colour = 7;
  m.console.start(streams);
  m.fault_report.clear();
  install_break_handlers(m);
}

void attach(std::unique_ptr<Display> display, DisplayChoice kind) {
  Machine& m = the_machine;
  m.display = std::move(display);
  m.display_kind = kind;
  m.console.attach(m.display.get(), kind, m.settings.key_after);
  // Where the plot is shown it forms visibly, a batch a frame; unseen, it runs flat out.
  constexpr std::uint32_t visible_pace = 1200;
  const bool shown = m.display && kind != DisplayChoice::none;
  m.pace.set(m.settings.speed.value_or(shown ? visible_pace : 0));
}

}  // namespace

Machine& machine() {
  return the_machine;
}

void power_on(const Settings& settings, const StandardStreams& streams) {
  start(settings, streams);
  Machine& m = the_machine;
  OpenedDisplay opened = open_display(settings.display, m.console.streams(), m.terminal);
  if (!opened.display) {
    write_line(streams.error, opened.why_not);
  }
  attach(std::move(opened.display), opened.kind);
}

void power_on(const Settings& settings, std::unique_ptr<Display> display, DisplayChoice kind,
              const StandardStreams& streams) {
  start(settings, streams);
  attach(std::move(display), kind);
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

void power_off(int status) {
  Machine& m = the_machine;
  m.console.flush();
  if (m.screen.graphics()) {
    take_screenshot();
    if (m.display && !m.fault_report.empty() && m.console.someone_at_the_keyboard()) {
      m.console.wait_for_dismissal();
    }
  }
  m.display.reset();
  m.terminal.restore();
  // The report was drawn in the picture only; the terminal's scrollback keeps it.
  if (!m.fault_report.empty() && m.console.error_shown_only_on_screen()) {
    m.console.write_error(m.fault_report);
  }
  ::_exit(status & 0xFF);
}

}  // namespace host
