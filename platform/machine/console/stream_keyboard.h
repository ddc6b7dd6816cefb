// Standard input as the keyboard, when it is a file or a pipe: a key is input beyond what the
// console has read in. A file cannot be waited on, so it is asked while waiting.
#pragma once

#include "platform/machine/console/keyboard.h"
#include "platform/machine/console/seen_key.h"

namespace host {

class StreamKeyboard final : public Keyboard {
 public:
  // `fd` is watched while waiting, when it is a pipe; -1 for a file.
  StreamKeyboard(StandardInput& input, int watched_fd)
      : input_(input), watched_fd_(watched_fd), seen_(input) {}

  bool key_waiting() override {
    return seen_.test([this] { return input_arrived(); });
  }
  bool look() override {
    return seen_.look_now([this] { return input_arrived(); });
  }
  bool keys_come() const override { return true; }
  bool asked_while_waiting() const override { return watched_fd_ < 0; }
  void watch(WatchedDescriptors& watched) const override { watched.add(watched_fd_); }
  bool may_give_a_key() const override { return !ended_; }

 private:
  bool input_arrived() {
    if (input_.arrived_beyond_what_was_read()) {
      return true;
    }
    ended_ = input_.at_its_end();
    return false;
  }

  StandardInput& input_;
  int watched_fd_;
  SeenKey seen_;
  bool ended_ = false;  // the stream is at its end: nothing more can arrive
};

}  // namespace host
