// The keyboard that the key test asks: one per source (scripted, the display's, the terminal,
// a file or a pipe, none), chosen once when the display is attached. The console asks it; it
// never asks what kind it is.
#pragma once

#include <array>
#include <cstddef>

namespace host {

// The descriptors a key can arrive on, for a wait to watch.
struct WatchedDescriptors {
  std::array<int, 2> fds{};
  std::size_t count = 0;

  void add(int fd) {
    if (fd >= 0 && count < fds.size()) {
      fds[count++] = fd;
    }
  }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The key test, after every batch of dots: whether a key waits beyond what the console has
  // read in. Never waits, reads nothing. A key once seen stays until input is read.
  virtual bool key_waiting() = 0;
  // The same, but asking the source now, however recently it was asked.
  virtual bool look() = 0;
  // Whether a key can come by itself at all, to be looked for while waiting.
  virtual bool keys_come() const = 0;
  // Whether it must be asked while waiting, for it cannot be waited on.
  virtual bool asked_while_waiting() const = 0;
  // The descriptors that a wait may watch for a key.
  virtual void watch(WatchedDescriptors& /*watched*/) const {}
  // False once it is known that no key can ever come from it.
  virtual bool may_give_a_key() const { return true; }
  // Whether its descriptors are another job's for now (the program continued in the
  // background): a wait then only sleeps, and asks it now and then.
  virtual bool away() const { return false; }
  // Where a wait goes on, a terminal that hangs up beside it (the replies' terminal while a
  // window types them) is noticed: a break.
  virtual void notice_hang_up() {}
};

}  // namespace host
