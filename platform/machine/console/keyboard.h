// The keyboards that the key test asks: one per source (scripted, the display's, the terminal,
// a file or a pipe), chosen once when the display is attached (see console_wiring.h). The
// console asks them for a key and a wait watches them; neither asks what kind they are.
#pragma once

#include <array>
#include <cstddef>

namespace host {

// Who asks for a key. The key test comes after every batch of dots: a scripted key counts it,
// and it may be answered from a look a moment ago. The pace's wait must see a key as soon as it
// comes, and counts for nothing.
enum class Asker { key_test, wait };

// What a keyboard answers.
enum class KeyAnswer {
  key,            // a key waits beyond what the console has read in
  none,           // no key yet
  none_can_come,  // no key, and none can come while the source stays as it is
};

// The descriptors a key can arrive on, for a wait to watch.
struct WatchedDescriptors {
  std::array<int, 2> fds{};
  std::size_t count = 0;

  void add(int fd) {
    if (fd >= 0 && count < fds.size()) {
      fds[count++] = fd;
    }
  }
  bool has(int fd) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (fds[i] == fd) {
        return true;
      }
    }
    return false;
  }
};

// How a wait can watch a keyboard for its next key.
struct KeyWatch {
  WatchedDescriptors descriptors;  // one turning readable may be a key
  bool ask_each_frame = false;     // it cannot be waited on: the wait asks it about once a frame

  // Watched on `fd` alone.
  static KeyWatch on(int fd) {
    KeyWatch watch;
    watch.descriptors.add(fd);
    return watch;
  }
  static KeyWatch each_frame() {
    KeyWatch watch;
    watch.ask_each_frame = true;
    return watch;
  }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Whether a key waits beyond what the console has read in. Never waits, reads nothing; a key
  // once seen stays until input is read. Asked by a wait, a keyboard also notices a terminal
  // beside it that hung up: a break.
  virtual KeyAnswer ask(Asker asker) = 0;
  // How a wait can watch it for a key, now (the terminal's descriptor is not watched while it
  // is another job's).
  virtual KeyWatch watch() const = 0;
};

}  // namespace host
