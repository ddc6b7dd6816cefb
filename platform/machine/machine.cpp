#include "platform/machine/machine.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/machine/breaks.h"
#include "platform/machine/screenshot.h"
#include "platform/system/first_break.h"
#include "platform/system/write_all.h"

namespace host {
namespace {

Machine the_machine;
// Set once the picture that a break ends the run on is saved (or was, just before it).
volatile bool break_picture_saved = false;

// The host's own lines, on standard error; on a terminal that shows the picture they wait for
// the normal screen, where they stay.
void write_host_line(const std::string& line) {
  Machine& m = the_machine;
  const DisplayStreams streams = m.console.streams();
  if (streams.error_terminal) {
    m.terminal.write_line_after_picture(streams.error, line + "\n");
  } else {
    write_all(streams.error, line + "\n");
  }
}

void save_screenshot() {
  Machine& m = the_machine;
  if (m.settings.screenshot.empty() || !m.screen.graphics()) {
    return;
  }
  std::string error;
  if (!write_screenshot(m.screen, m.settings.screenshot, error) && !m.screenshot_failure_reported) {
    m.screenshot_failure_reported = true;
    write_host_line("hypotrochoid: cannot write screenshot " + m.settings.screenshot + ": " +
                    error);
  }
}

[[noreturn]] void end_run_on_break(bool picture_saved) {
  hold_breaks();
  break_picture_saved = picture_saved;
  note_break_progress();
  Machine& m = the_machine;
  m.terminal.restore();
  note_break_progress();
  if (!picture_saved) {
    save_screenshot();
    break_picture_saved = true;
    m.terminal.restore();
    note_break_progress();
  }
  if (m.console.error_shown_only_on_screen()) {
    m.console.write_error_shown_only_on_screen();
  }
  end_as_signal(first_break());
}

// Whether a break that ends the run now still owes the screenshot of its picture.
bool break_picture_owed() {
  return the_machine.screen.graphics() && !break_picture_saved;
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
  m.screenshot_failure_reported = false;
  break_picture_saved = false;
  install_break_handlers(m.terminal);
  set_stuck_break_line(streams.error,
                       settings.screenshot.empty()
                           ? std::string{}
                           : "hypotrochoid: cannot write screenshot " + settings.screenshot +
                                 ": the program was stuck on its way out after a break\n",
                       break_picture_owed);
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
    write_host_line(opened.why_not);
  }
  attach(std::move(opened.display), opened.kind);
}

void power_on(const Settings& settings, std::unique_ptr<Display> display, DisplayChoice kind,
              const StandardStreams& streams) {
  start(settings, streams);
  attach(std::move(display), kind);
}

void take_screenshot() {
  save_screenshot();
  if (first_break() != 0) {
    end_run_on_break(true);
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
  // From here on the picture is saved; a break that came meanwhile ends the run with its own
  // status.
  if (first_break() != 0) {
    end_run_on_break(true);
  }
  m.display.reset();
  m.terminal.restore();
  // The report, and any line before it, was drawn in the picture only; the terminal's
  // scrollback keeps them.
  if (m.console.error_shown_only_on_screen()) {
    m.console.write_error_shown_only_on_screen();
  }
  if (first_break() != 0) {
    end_run_on_break(true);
  }
  ::_exit(status & 0xFF);
}

void end_on_break() {
  end_run_on_break(false);
}

}  // namespace host
