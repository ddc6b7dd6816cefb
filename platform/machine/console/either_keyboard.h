// Two keyboards at once: a key from either counts. A window's keys and input beyond the replies,
// when the replies come from a file or a pipe: whoever watches the picture can stop the plot.
#pragma once

#include "platform/machine/console/keyboard.h"

namespace host {

class EitherKeyboard final : public Keyboard {
 public:
  EitherKeyboard(Keyboard& first, Keyboard& second) : first_(first), second_(second) {}

  bool key_waiting() override { return first_.key_waiting() || second_.key_waiting(); }
  bool look() override { return first_.look() || second_.look(); }
  bool keys_come() const override { return first_.keys_come() || second_.keys_come(); }
  bool asked_while_waiting() const override {
    return first_.asked_while_waiting() || second_.asked_while_waiting();
  }
  bool may_give_a_key() const override {
    return first_.may_give_a_key() || second_.may_give_a_key();
  }
  void watch(WatchedDescriptors& watched) const override {
    first_.watch(watched);
    second_.watch(watched);
  }
  bool away() const override { return first_.away() || second_.away(); }
  void notice_hang_up() override {
    first_.notice_hang_up();
    second_.notice_hang_up();
  }

 private:
  Keyboard& first_;
  Keyboard& second_;
};

}  // namespace host
