// What the terminal's and the streams' keyboards share: a key seen stays seen until input is
// read (only reading takes it), and the system is asked at most every quarter millisecond, for
// the key test comes after every batch of dots and asking each time would cost the plot a tenth
// of its speed, while a look that often still sees a key at once.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine/console/keyboard.h"
#include "platform/machine/console/standard_input.h"

namespace host {

class SeenKey {
 public:
  explicit SeenKey(const StandardInput& input) : input_(input), reads_(input.reads()) {}

  // Whether a key is seen; `look` asks the source. The key test asks it only when it is due;
  // a wait, at once.
  template <typename Look>
  bool ask(Asker asker, Look look) {
    forget_if_read();
    if (seen_) {
      return true;
    }
    if (asker == Asker::wait) {
      seen_ = look();
      return seen_;
    }
    const std::int64_t now_ns = monotonic_ns();
    if (now_ns < next_look_ns_) {
      return false;
    }
    next_look_ns_ = now_ns + look_interval_ns;
    seen_ = look();
    return seen_;
  }

 private:
  static constexpr std::int64_t look_interval_ns = 250'000;

  static std::int64_t monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void forget_if_read() {
    if (input_.reads() != reads_) {
      reads_ = input_.reads();
      seen_ = false;
      next_look_ns_ = 0;
    }
  }

  const StandardInput& input_;
  std::uint64_t reads_;
  bool seen_ = false;
  std::int64_t next_look_ns_ = 0;
};

}  // namespace host
