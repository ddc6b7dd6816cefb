// The scripted key press: the key test reports a key once so many tests have found none, and
// from then on, whatever the time and whatever is typed.
#pragma once

#include <cstdint>

#include "platform/machine/console/keyboard.h"

namespace host {

class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::uint64_t tests_before_key) : tests_left_(tests_before_key) {}

  // The key comes by the count of key tests, not by time: a wait neither counts nor sees it.
  KeyAnswer ask(Asker asker) override {
    if (asker == Asker::wait) {
      return KeyAnswer::none;
    }
    if (tests_left_ == 0) {
      return KeyAnswer::key;
    }
    --tests_left_;
    return KeyAnswer::none;
  }
  KeyWatch watch() const override { return {}; }

 private:
  std::uint64_t tests_left_;
};

}  // namespace host
