// What the program does with each signal: the tables of breaks, stops, faults and the rest.
#pragma once

#include <signal.h>

namespace host {

enum class SignalRole {
  // Ends the run at once with the signal's own status, the picture saved: SIGINT, SIGQUIT,
  // SIGTERM, SIGHUP.
  break_signal,
  // Gives the terminal back while the program is stopped: SIGTSTP, SIGTTIN, SIGTTOU.
  stop,
  // Raised by the program's own faults (or sent): whatever handled it before handles it again
  // once the terminal is given back, so that a sanitizer's report or a core file is kept.
  fault,
  // Ends nothing the program is not told of anyway: a stream whose reader has gone loses its
  // output, and a file that has reached the size limit (a screenshot is then reported as not
  // written); the program goes on.
  ignored,
  // Its default action goes on, or it cannot be caught, or it is the C library's own or the
  // break watch's: left as it is.
  left_alone,
  // Any other whose default action ends the process: the terminal is given back first.
  fatal,
};

// The role of `signal_number`; `watch_signal` is the break watch's own (0 for none).
SignalRole role_of(int signal_number, int watch_signal) noexcept;

// The breaks and the stops: held off around what one must not come between, and while a
// handler runs.
sigset_t breaks_and_stops() noexcept;

}  // namespace host
