// The scripted key press: the key test reports a key once so many tests have found none, and
// from then on, whatever the time and whatever is typed.
#pragma once

#include <cstdint>

#include "platform/machine/console/keyboard.h"

namespace host {

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::uint64_t tests_before_key) : tests_left_(tests_before_key) {}

  bool key_waiting() override {
    if (tests_left_ == 0) {
      return true;
    }
    --tests_left_;
    return false;
  }
  bool look() override { return tests_left_ == 0; }
  bool keys_come() const override { return false; }
  bool asked_while_waiting() const override { return false; }

 private:
  std::uint64_t tests_left_;
};

}  // namespace host
