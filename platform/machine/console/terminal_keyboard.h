// The terminal as the keyboard: while the program tests for keys the terminal is out of line
// mode, without echo, and a key is a byte waiting.
#pragma once

#include "platform/machine/console/keyboard.h"
#include "platform/machine/console/seen_key.h"

namespace host {

class Terminal;

class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard(int fd, Terminal& terminal, const StandardInput& input)
      : fd_(fd), terminal_(terminal), seen_(input) {}

  KeyAnswer ask(Asker asker) override;
  KeyWatch watch() const override;

 private:
  bool byte_waiting();

  int fd_;
  Terminal& terminal_;
  SeenKey seen_;
};

}  // namespace host
