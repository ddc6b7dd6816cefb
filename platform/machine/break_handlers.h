// The handlers of the signals that breaks.h lists: each does only what is safe in a signal
// handler. A break is recorded (the first wins), the terminal put back without waiting on it,
// and the watch started; the program's flow ends the run. A stop gives the terminal back while
// the program is stopped. Every other signal that ends the program, and a fault of its own, runs
// the run's end at once.
#pragma once

#include <signal.h>

namespace host {

class RunEnd;
class Terminal;

// What the handlers reach: the terminal a stop gives back and a break puts back at once, and
// the run's end. The thread that calls this is the one whose read or wait a break cuts short.
void hand_to_break_handlers(Terminal& terminal, RunEnd& run_end);

void on_break(int signal_number);
void on_stop(int signal_number);
void on_fatal(int signal_number);
void on_fault(int signal_number, siginfo_t* info, void* context);
// What handled a fault before, to handle it again once the terminal is given back.
void keep_fault_handler_before(int signal_number, const struct sigaction& before);

// Records the break `signal_number` and puts the terminal back at once, if it is the first.
// Safe in a signal handler.
void begin_break(int signal_number) noexcept;

}  // namespace host
