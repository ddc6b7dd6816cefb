// Standard input as the keyboard, when it is a file or a pipe: a key is input beyond what the
// console has read in. A file cannot be waited on, so it is asked while waiting. While the
// stream is at its end (a pipe whose writers have gone, a file read to its end) no key can come;
// a file written to later gives its key all the same.
#pragma once

#include "platform/machine/console/keyboard.h"
#include "platform/machine/console/seen_key.h"

namespace host {

class StreamKeyboard final : public Keyboard {
 public:
  // `fd` is watched while waiting, when it is a pipe; -1 for a file.
  StreamKeyboard(StandardInput& input, int watched_fd)
      : input_(input), watched_fd_(watched_fd), seen_(input) {}

  KeyAnswer ask(Asker asker) override {
    if (seen_.ask(asker, [this] { return input_arrived(); })) {
      return KeyAnswer::key;
    }
    return ended_ ? KeyAnswer::none_can_come : KeyAnswer::none;
  }
  KeyWatch watch() const override {
    return watched_fd_ >= 0 ? KeyWatch::on(watched_fd_) : KeyWatch::each_frame();
  }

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
  bool ended_ = false;  // at the last look the stream was at its end
};

}  // namespace host
