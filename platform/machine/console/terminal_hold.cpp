#include "platform/machine/console/terminal_hold.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/monitor.h"
#include "platform/system/first_break.h"
#include "platform/system/terminal.h"

namespace host {

void TerminalHold::wait_for_dismissal() {
  monitor_.holding();
  // The key dismisses the picture and is for nothing else.
  terminal_.waiting_key_mode();
  for (;;) {
    pollfd waiting{fd_, POLLIN, 0};
    constexpr int frame_milliseconds = 1000 / 30;
    const int ready = poll(&waiting, 1, frame_milliseconds);
    if (ready > 0 && (waiting.revents & POLLIN) != 0) {
      // A function key sends several bytes; they go together.
      char key[64];
      [[maybe_unused]] const ssize_t got = ::read(fd_, key, sizeof key);
      break;
    }
    if (ready > 0 || (ready < 0 && errno != EINTR) || first_break() != 0) {
      break;  // the terminal has gone, or a break is ending the program
    }
    monitor_.holding();
  }
  terminal_.line_mode();
}

}  // namespace host
