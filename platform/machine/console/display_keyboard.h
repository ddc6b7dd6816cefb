// The display's own keyboard (a window's): a key the key test finds is taken from the display
// and kept, unread, for the line editor to read first.
#pragma once

#include "platform/displays/display.h"
#include "platform/machine/breaks.h"
#include "platform/machine/console/keyboard.h"
#include "platform/machine/monitor.h"
#include "platform/system/terminal.h"

namespace host {

class DisplayKeyboard final : public Keyboard {
 public:
  // `terminal_input`: the terminal that standard input is, beside the display (-1: none).
  explicit DisplayKeyboard(Monitor& monitor, int terminal_input = -1)
      : monitor_(monitor), terminal_input_(terminal_input) {}

  KeyAnswer ask(Asker asker) override {
    if (asker == Asker::wait) {
      notice_hang_up();
    }
    if (pending_ == no_key) {
      const int key = monitor_.next_key(false);
      pending_ = key >= 0 ? key : no_key;
    }
    return pending_ != no_key ? KeyAnswer::key : KeyAnswer::none;
  }
  // A display's keys cannot be waited on.
  KeyWatch watch() const override { return KeyWatch::each_frame(); }

  // The key the key test found, taken; `no_key` when there is none.
  int take_pending() {
    const int key = pending_;
    pending_ = no_key;
    return key;
  }
  // Waits a little while for the next key (see `Display::next_key`).
  int wait_for_key() {
    const int key = monitor_.next_key(true);
    notice_hang_up();
    return key;
  }
  // Drops every key pressed so far, the one kept included.
  void drop_keys() {
    pending_ = no_key;
    while (monitor_.next_key(false) >= 0) {
    }
  }

 private:
  // Where a wait goes on, the replies' terminal beside the display hanging up is a break.
  void notice_hang_up() const {
    if (terminal_input_ >= 0 && terminal_hung_up(terminal_input_)) {
      break_on_hang_up();
    }
  }

  Monitor& monitor_;
  int terminal_input_;
  int pending_ = no_key;
};

}  // namespace host
