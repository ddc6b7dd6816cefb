#include "platform/machine/console/terminal_keyboard.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "platform/machine/breaks.h"
#include "platform/system/terminal.h"

namespace host {

bool TerminalKeyboard::key_waiting() {
  return seen_.test([this] { return byte_waiting(); });
}

bool TerminalKeyboard::look() {
  return seen_.look_now([this] { return byte_waiting(); });
}

bool TerminalKeyboard::away() const {
  return terminal_.away();
}

bool TerminalKeyboard::byte_waiting() {
  // Continued in the background, the keys typed are another job's.
  if (!terminal_.take_back()) {
    return false;
  }
  terminal_.key_mode();
  int count = 0;
  if (ioctl(fd_, FIONREAD, &count) == 0) {
    return count > 0;
  }
  if (errno == EIO) {
    break_on_hang_up();  // the terminal hung up: no key will ever come
  }
  return false;
}

}  // namespace host
