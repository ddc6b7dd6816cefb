// The machine's speed: spaces the plot's batches out in time so that the dots come at a set
// rate. It never changes what is drawn: it says when the dots drawn so far are due, and the key
// test waits until then, asleep, unless a key comes first.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  // Dots per second; 0 for as fast as the machine goes.
  void set(std::uint32_t dots_per_second);
  bool limited() const { return dots_per_second_ != 0; }

  // When the plot, having drawn `dots` dots by `now`, may go on: nothing when it may go on at
  // once, for it is on time or behind (or the pace is unlimited).
  std::optional<Clock::time_point> due(std::uint64_t dots, Clock::time_point now = Clock::now());

 private:
  std::uint32_t dots_per_second_ = 0;
  bool started_ = false;
  Clock::time_point start_{};
  std::uint64_t start_dots_ = 0;
};

}  // namespace host
