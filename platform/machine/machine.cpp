#include "platform/machine/machine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/machine/breaks.h"
#include "platform/machine/file_replacement.h"
#include "platform/system/first_break.h"
#include "platform/system/signal_end.h"

namespace host {
namespace {

Machine the_machine;
// Set once the picture that a break ends the run on is saved (or was, just before it); read by
// the break's watch.
volatile std::sig_atomic_t break_picture_saved = 0;

// Whether a break that ends the run now still owes the screenshot of its picture.
bool break_picture_owed() {
  return the_machine.screen().graphics() && break_picture_saved == 0;
}

}  // namespace

Machine& machine() {
  return the_machine;
}

void Machine::open_terminal_keys(const StandardStreams& streams) {
  if (opened_terminal_ >= 0) {
    ::close(opened_terminal_);
    opened_terminal_ = -1;
  }
  terminal_keys_ = -1;
  if (is_terminal(streams.input)) {
    terminal_keys_ = streams.input;
  } else if (is_terminal(streams.output)) {
    // The replies come from elsewhere, but a user at the terminal that shows the picture can
    // still stop the plot: its keys are read from the controlling terminal, as `less` does.
    // Only when it is the terminal that shows the picture: the controlling terminal may be
    // another, or none.
    if (::tcgetpgrp(streams.output) >= 0) {
      opened_terminal_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      terminal_keys_ = opened_terminal_;
    }
  }
}

void Machine::start(const Settings& settings, const StandardStreams& streams) {
  console_.reset();
  adapter_.reset();
  monitor_.reset();
  recording_.reset();
  settings_ = settings;
  streams_ = streams;
  open_terminal_keys(streams);
  terminal_.take(terminal_keys_ >= 0 ? terminal_keys_ : streams.input, streams.output);
  screen_.set_text_mode();
  host_lines_.emplace(terminal_, streams.error, is_terminal(streams.error));
  screenshots_.emplace(screen_, settings.screenshot, *host_lines_);
  break_picture_saved = 0;
  list_what_ending_does();
  install_break_handlers(terminal_, run_end_);
  set_stuck_break_line(streams.error,
                       settings.screenshot.empty()
                           ? std::string{}
                           : "hypotrochoid: cannot write screenshot " + settings.screenshot +
                                 ": the program was stuck on its way out after a break\n",
                       break_picture_owed);
}

void Machine::attach(std::unique_ptr<Display> display) {
  const Shows shows = display ? display->shows() : Shows::nothing;
  const bool shown = shows != Shows::nothing;
  // The console reads the terminal's keys only where the picture shares that terminal.
  const int terminal_keys = shows == Shows::picture_on_terminal ? terminal_keys_ : -1;
  const std::uint32_t dots_per_second = settings_.speed.value_or(shown ? visible_pace : 0);
  pace_.set(dots_per_second);
  // A plot drawn flat out is played back at the pace it forms at visibly.
  recording_.emplace(
      screen_, settings_.recording,
      RecordingPace{dots_per_second == 0 ? visible_pace : dots_per_second,
                    settings_.recording_step.value_or(0), settings_.recording_speedup},
      *host_lines_);
  monitor_.emplace(screen_, std::move(display), shown, &*recording_);
  adapter_.emplace(describe(settings_.adapter), screen_, *monitor_);
  console_ = std::make_unique<Console>(streams_, terminal_keys, screen_, terminal_, *monitor_,
                                       *host_lines_, settings_.key_after);
}

void Machine::power_on(const Settings& settings, const StandardStreams& streams) {
  start(settings, streams);
  std::string why_not;
  std::unique_ptr<Display> display =
      open_display(settings.display, describe_streams(streams, terminal_keys_), terminal_, why_not);
  // Said also when a display opened: a window module that is there but refused, say.
  if (!why_not.empty()) {
    host_lines_->write(why_not);
  }
  attach(std::move(display));
}

void Machine::power_on(const Settings& settings, std::unique_ptr<Display> display,
                       const StandardStreams& streams) {
  start(settings, streams);
  attach(std::move(display));
}

void Machine::take_screenshot_then_end_on_break() {
  screenshots_->take();
  recording_->held_moment();
  if (first_break() != 0) {
    break_picture_saved = 1;
    end_on_break();
  }
}

void Machine::list_what_ending_does() {
  run_end_.clear();
  // A break's first step, again in the program's flow: the terminal as found, whatever the
  // program was doing to it when the handler put it back.
  run_end_.add(
      WayOut::broken,
      [](void* machine, WayOut) { static_cast<Machine*>(machine)->terminal_.restore(); }, this);
  // Only the program's own end writes out buffered output: a break loses it, as on DOS.
  run_end_.add(
      WayOut::program,
      [](void* machine, WayOut) { static_cast<Machine*>(machine)->console_->output().flush(); },
      this);
  // The picture as it stood, whichever way the run ends in the program's flow.
  run_end_.add(
      WayOut::program | WayOut::broken,
      [](void* machine, WayOut way) { static_cast<Machine*>(machine)->save_picture(way); }, this);
  // A break does not wait on the display: the window system may be what holds the run up.
  run_end_.add(
      WayOut::program,
      [](void* machine, WayOut) { static_cast<Machine*>(machine)->monitor_->disconnect(); }, this);
  // Only a run ended at once can leave a screenshot half-written: the program's flow finishes
  // one, or removes it, before it goes on.
  run_end_.add(
      WayOut::at_once, [](void*, WayOut) { remove_unfinished_replacement(); }, this);
  run_end_.add(
      WayOut::program | WayOut::broken | WayOut::at_once,
      [](void* machine, WayOut way) {
        Terminal& terminal = static_cast<Machine*>(machine)->terminal_;
        if (way == WayOut::at_once) {
          terminal.give_back();
        } else {
          terminal.restore();
        }
      },
      this);
  // The report, and any line before it, that the picture alone showed: the terminal's
  // scrollback keeps them.
  run_end_.add(
      WayOut::program | WayOut::broken,
      [](void* machine, WayOut) {
        static_cast<Machine*>(machine)->terminal_.lines_after_picture().write_owed();
      },
      this);
}

void Machine::save_picture(WayOut way) {
  if (way == WayOut::program) {
    if (screen_.graphics()) {
      screenshots_->take();
      recording_->held_moment();
      // The recording ends on the picture just saved, whatever comes of the hold.
      recording_->finish();
      if (first_break() == 0 && hold_picture_ && console_->can_hold()) {
        console_->hold();
      }
    }
  } else {
    if (break_picture_saved == 0) {
      screenshots_->take();
      if (recording_) {
        recording_->held_moment();
      }
    }
    if (recording_) {
      recording_->finish();
    }
  }
  break_picture_saved = 1;
}

void Machine::power_off(int status, std::string_view fault_report) {
  hold_picture_ = !fault_report.empty();
  if (run_end_.run(WayOut::program) == WayOut::broken) {
    end_as_signal(first_break());
  }
  ::_exit(status & 0xFF);
}

void Machine::end_on_break() {
  run_end_.run(WayOut::broken);
  end_as_signal(first_break());
}

}  // namespace host
