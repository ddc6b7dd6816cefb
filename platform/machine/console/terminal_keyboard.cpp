#include "platform/machine/console/terminal_keyboard.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "platform/machine/breaks.h"
#include "platform/system/terminal.h"

namespace host {

KeyAnswer TerminalKeyboard::ask(Asker asker) {
  return seen_.ask(asker, [this] { return byte_waiting(); }) ? KeyAnswer::key : KeyAnswer::none;
}

KeyWatch TerminalKeyboard::watch() const {
  // Continued in the background, its input is another job's: the wait only looks, now and
  // then, whether the terminal is the program's again.
  return terminal_.away() ? KeyWatch::each_frame() : KeyWatch::on(fd_);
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
