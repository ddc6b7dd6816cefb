// The keyboards the key test asks together: a key from any of them counts, and no key can come
// once none can come from any. With none at all (standard input closed or a device, no display
// keyboard, no terminal, no scripted key) no key ever comes.
#pragma once

#include <array>
#include <cstddef>

#include "platform/machine/console/keyboard.h"

namespace host {

class AnyKeyboard final : public Keyboard {
 public:
  void add(Keyboard& keyboard) {
    if (count_ < keyboards_.size()) {
      keyboards_[count_++] = &keyboard;
    }
  }

  KeyAnswer ask(Asker asker) override {
    KeyAnswer answer = KeyAnswer::none_can_come;
    for (std::size_t i = 0; i < count_; ++i) {
      switch (keyboards_[i]->ask(asker)) {
        case KeyAnswer::key:
          return KeyAnswer::key;
        case KeyAnswer::none:
          answer = KeyAnswer::none;
          break;
        case KeyAnswer::none_can_come:
          break;
      }
    }
    return answer;
  }

  KeyWatch watch() const override {
    KeyWatch all;
    for (std::size_t i = 0; i < count_; ++i) {
      const KeyWatch one = keyboards_[i]->watch();
      for (std::size_t d = 0; d < one.descriptors.count; ++d) {
        all.descriptors.add(one.descriptors.fds[d]);
      }
      all.ask_each_frame = all.ask_each_frame || one.ask_each_frame;
    }
    return all;
  }

 private:
  // A display's keyboard, the terminal's and standard input's at most.
  std::array<Keyboard*, 3> keyboards_{};
  std::size_t count_ = 0;
};

}  // namespace host
