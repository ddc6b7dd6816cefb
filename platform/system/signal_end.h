// Ending the process as a signal does, and taking a signal at once: what every way out that
// ends on a signal comes to. Inline, so that the window module, which links none of the
// program's code, ends the same way.
#pragma once

#include <signal.h>
#include <unistd.h>

namespace host {

// Sends `signal_number` to the calling thread with it unblocked, so that whatever handles it
// (its handler, or its default action) takes it before this returns. Safe in a signal handler.
inline void take_signal_now(int signal_number) noexcept {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
}

// Ends the process as the default action of `signal_number` does, with its status. One whose
// default action does not end the process (no break signal is one of those) ends as if it had.
// Safe in a signal handler.
[[noreturn]] inline void end_as_signal(int signal_number) noexcept {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  take_signal_now(signal_number);
  ::_exit(128 + signal_number);
}

}  // namespace host
