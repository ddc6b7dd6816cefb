// Keys pressed in the window and not yet read, as the PC's keyboard buffer held them; when it is
// full, more keys are lost, as they were.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace host {

class KeyBuffer {
 public:
  bool empty() const { return count_ == 0; }
  void clear() { count_ = 0; }
  void push(int character) {
    if (count_ < keys_.size()) {
      keys_[(first_ + count_++) % keys_.size()] = character;
    }
  }
  int pop() {
    assert(count_ > 0);
    const int character = keys_[first_];
    first_ = (first_ + 1) % keys_.size();
    --count_;
    return character;
  }

 private:
  std::array<int, 32> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace host
