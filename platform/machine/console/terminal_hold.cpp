#include "platform/machine/console/terminal_hold.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/breaks.h"
#include "platform/machine/monitor.h"
#include "platform/system/first_break.h"
#include "platform/system/terminal.h"

namespace host {

void TerminalHold::wait_for_dismissal() {
  monitor_.holding();
  // The key dismisses the picture and is for nothing else.
  terminal_.waiting_key_mode();
  for (;;) {
    constexpr int frame_milliseconds = 1000 / 30;
    // Continued in the background: the keys typed are another job's.
    if (!terminal_.take_back()) {
      if (first_break() != 0) {
        break;
      }
      poll(nullptr, 0, frame_milliseconds);
      continue;
    }
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, frame_milliseconds);
    if (ready > 0 && (waiting.revents & POLLIN) != 0) {
      // A function key sends several bytes; they go together.
      char key[64];
      if (::read(fd_, key, sizeof key) <= 0 && terminal_hung_up(fd_)) {
        break_on_hang_up();
      }
      break;
    }
    if (ready > 0 || (ready < 0 && errno != EINTR) || first_break() != 0) {
      if (terminal_hung_up(fd_)) {
        break_on_hang_up();
      }
      break;  // the terminal has gone, or a break is ending the program
    }
    monitor_.holding();
  }
  terminal_.line_mode();
}

}  // namespace host
