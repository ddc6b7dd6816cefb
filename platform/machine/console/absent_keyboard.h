// No keyboard: standard input is closed or a device that gives no keys, and no display has
// one. No key ever comes.
#pragma once

#include "platform/machine/console/keyboard.h"

namespace host {

class AbsentKeyboard final : public Keyboard {
 public:
  bool key_waiting() override { return false; }
  bool look() override { return false; }
  bool keys_come() const override { return false; }
  bool asked_while_waiting() const override { return false; }
  bool may_give_a_key() const override { return false; }
};

}  // namespace host
