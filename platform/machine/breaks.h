// The break keys and signals: Ctrl+C, Ctrl+\, closing the window, a terminal that hangs up,
// SIGINT, SIGQUIT, SIGTERM and SIGHUP end the program at once with the signal's own status;
// Ctrl+Z, SIGTTIN and SIGTTOU give the terminal back while the program is stopped; every other
// signal whose default action ends the program gives the terminal back and then ends it so.
//
// A break's handler does only what is safe in a signal handler: it records the break (the first
// wins), puts the terminal back without waiting on it, and starts a watch. The program's own
// flow notices the break at its next service call, or as soon as the read, write or wait it is
// in is cut short, and ends the run there: the screenshot of the picture as it stood, then the
// signal's own end. However late that comes (a busy machine, a stop in between), the picture is
// still saved. Only a run stuck for about a second of its own time (held up in a window system,
// say) is ended by the watch, without the screenshot, with a line that says so, and leaving no
// temporary file.
//
// By job: which signal is which (break_signals.h), the handlers (break_handlers.h), the watch
// (break_watch.h), and what ending the run does (run_end.h); here, installing them.
#pragma once

#include <csignal>

#include "platform/machine/break_watch.h"

namespace host {

class RunEnd;
class Terminal;

// Installs the handlers: a stop gives `terminal` back, a break puts it back at once, and every
// handler that ends the process runs what `run_end` lists for an end at once. A signal that was
// ignored when the program started stays ignored.
void install_break_handlers(Terminal& terminal, RunEnd& run_end);

// The terminal hung up: a break as by SIGHUP, whether or not that signal came.
void break_on_hang_up() noexcept;

// Holds off breaks, Ctrl+Z and a break's watch while it lives: around the few system calls
// that one must not come between.
class BreaksHeld {
 public:
  BreaksHeld() noexcept;
  ~BreaksHeld();
  BreaksHeld(const BreaksHeld&) = delete;
  BreaksHeld& operator=(const BreaksHeld&) = delete;

 private:
  sigset_t previous_;
};

// Keeps later breaks and stops from interrupting what is left of the program's end.
void hold_breaks() noexcept;

}  // namespace host
