// What ending a run does, in order, each thing listed once, and run by every way out: the
// program's own end (a normal one, or a fault's), a break that the program's flow ends, and a
// signal handler that ends the process there and then (a signal whose default action ends it, a
// fault of the program's, a run stuck on its way out after a break). Each step says on which of
// those it runs; a step that runs at once, in a handler, does only what is safe there.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>

namespace host {

enum class WayOut : unsigned {
  program = 1U << 0,
  broken = 1U << 1,
  at_once = 1U << 2,
};

constexpr unsigned operator|(WayOut a, WayOut b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, WayOut b) {
  return a | static_cast<unsigned>(b);
}

class RunEnd {
 public:
  // A step, handed what it was added with and the way the run is ending.
  using Action = void (*)(void* owner, WayOut way);
  static constexpr std::size_t most_steps = 8;

  // Empties the list, for a new run.
  void clear() noexcept;
  // Adds a step at the end, to run on the ways out in `ways`.
  void add(unsigned ways, Action action, void* owner) noexcept;
  void add(WayOut way, Action action, void* owner) noexcept {
    add(static_cast<unsigned>(way), action, owner);
  }

  // Runs the steps for `way`, the program's own end or a break's, in order, with later breaks
  // and stops held off once a break ends the run. A break that comes during the program's own
  // end makes the rest of it a break's end. Returns the way the run has ended.
  WayOut run(WayOut way);
  // Runs the steps that run at once. Safe in a signal handler.
  void run_at_once() noexcept;
  // Runs the steps that run at once, then ends the process as `signal_number` does. Safe in a
  // signal handler.
  [[noreturn]] void end_at_once(int signal_number) noexcept;

 private:
  struct Step {
    unsigned ways = 0;
    Action action = nullptr;
    void* owner = nullptr;
  };

  void run_step(const Step& step, WayOut way) const;

  std::array<Step, most_steps> steps_{};
  // Counted only once a step is whole, for a handler that reads the list meanwhile.
  volatile std::sig_atomic_t count_ = 0;
};

}  // namespace host
