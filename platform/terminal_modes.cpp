/*
 * Switches a terminal between the modes `save` copied and unechoed key input derived from that
 * same copy, so no change builds on an earlier one.
 */
#include "platform/terminal_modes.h"

#include <unistd.h>

namespace host {

void TerminalModes::save(int fd) {
  fd_ = fd;
  in_keys_ = false;
  saved_ = isatty(fd) == 1 && tcgetattr(fd, &original_) == 0;
}

void TerminalModes::keys() {
  if (!saved_ || in_keys_) {
    return;
  }
  termios raw = original_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both at zero, a read returns at once, even when no key waits.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSANOW, &raw);
  in_keys_ = true;
}

void TerminalModes::lines() {
  if (!saved_ || !in_keys_) {
    return;
  }
  tcsetattr(fd_, TCSANOW, &original_);
  in_keys_ = false;
}

void TerminalModes::restore() const noexcept {
  if (saved_) {
    tcsetattr(fd_, TCSANOW, &original_);
  }
}

}  // namespace host
