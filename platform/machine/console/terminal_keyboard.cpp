#include "platform/machine/console/terminal_keyboard.h"

#include <sys/ioctl.h>

#include "platform/system/terminal.h"

namespace host {

bool TerminalKeyboard::key_waiting() {
  return seen_.test([this] { return byte_waiting(); });
}

bool TerminalKeyboard::look() {
  return seen_.look_now([this] { return byte_waiting(); });
}

bool TerminalKeyboard::byte_waiting() {
  terminal_.key_mode();
  int count = 0;
  return ioctl(fd_, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace host
