// The break keys and signals: Ctrl+C, Ctrl+\, closing the window, SIGINT, SIGQUIT, SIGTERM and
// SIGHUP end the program at once with the signal's own status; Ctrl+Z gives the terminal back
// while the program is stopped.
//
// A break's handler does only what is safe in a signal handler: it records the break (the first
// wins), puts the terminal back without waiting on it, and sets a timer. The program's own flow
// notices the break at its next service call, or as soon as the read, write or wait it is in is
// cut short, and ends the run there: the screenshot of the picture as it stood, then the
// signal's own end. Should it not get there in time (held up in a window system, say), the
// timer ends the process from its handler, without the screenshot and leaving no temporary
// file.
#pragma once

#include <csignal>

namespace host {

class Terminal;

// What a handler that ends the process itself leaves behind it: the terminal to put back, and
// what else must not outlive the process (an unfinished screenshot's file, say). The clean-up
// runs in a signal handler: it must be safe there.
struct BreakCleanUp {
  Terminal* terminal = nullptr;
  void (*remove_unfinished_files)() noexcept = nullptr;
};

// Installs the handlers; a signal that was ignored when the program started stays ignored.
void install_break_handlers(const BreakCleanUp& clean_up);

// Holds off breaks, Ctrl+Z and a break's timer while it lives: around the few system calls that
// one must not come between.
class BreaksHeld {
 public:
  BreaksHeld() noexcept;
  ~BreaksHeld();
  BreaksHeld(const BreaksHeld&) = delete;
  BreaksHeld& operator=(const BreaksHeld&) = delete;

 private:
  sigset_t previous_;
};

// Keeps later breaks and Ctrl+Z from interrupting what is left of the program's end.
void hold_breaks() noexcept;

// Ends the process as the signal's default action does, with its status. Safe in a signal
// handler.
[[noreturn]] void end_as_signal(int signal_number) noexcept;

}  // namespace host
