// A break asked for by a part that cannot reach the machine's (a display whose window was closed
// or lost): as Ctrl+C at the terminal asks for one.
#pragma once

#include <signal.h>

#include "platform/system/signal_end.h"

namespace host {

// Sends SIGINT, whose handler records the break for the program to end on at its next service
// call, and returns once it has. Ignored, or not handled, the break ends the process here, as
// SIGINT's default action would: whatever asked for it is gone. Safe in a signal handler.
inline void request_break() noexcept {
  struct sigaction handling {};
  if (sigaction(SIGINT, nullptr, &handling) == 0 && handling.sa_handler != SIG_DFL &&
      handling.sa_handler != SIG_IGN) {
    ::raise(SIGINT);
    return;
  }
  end_as_signal(SIGINT);
}

}  // namespace host
