// The machine's speed: spaces the plot's batches out in time so that the dots come at a set
// rate. It never changes what is drawn; while it waits the process sleeps.
#pragma once

#include <cstdint>
#include <ctime>

namespace host {

class Pace {
 public:
  // Dots per second; 0 for as fast as the machine goes.
  void set(std::uint32_t dots_per_second);
  bool limited() const { return dots_per_second_ != 0; }

  // Sleeps until the time at which `dots` dots are due.
  void keep(std::uint64_t dots);

 private:
  std::uint32_t dots_per_second_ = 0;
  bool started_ = false;
  timespec start_{};
  std::uint64_t start_dots_ = 0;
};

}  // namespace host
