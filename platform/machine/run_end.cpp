#include "platform/machine/run_end.h"

#include <cassert>

#include "platform/machine/breaks.h"
#include "platform/system/first_break.h"
#include "platform/system/signal_end.h"

namespace host {

void RunEnd::clear() noexcept {
  count_ = 0;
}

void RunEnd::add(unsigned ways, Action action, void* owner) noexcept {
  const auto count = static_cast<std::size_t>(count_);
  assert(count < most_steps);
  steps_[count] = Step{ways, action, owner};
  count_ = static_cast<std::sig_atomic_t>(count + 1);
}

void RunEnd::run_step(const Step& step, WayOut way) const {
  if ((step.ways & static_cast<unsigned>(way)) != 0) {
    step.action(step.owner, way);
  }
}

namespace {

// A break that comes during the program's own end makes the rest of it a break's end, which
// nothing interrupts any more.
WayOut noticing_breaks(WayOut way) {
  if (way == WayOut::program && first_break() != 0) {
    hold_breaks();
    return WayOut::broken;
  }
  return way;
}

}  // namespace

WayOut RunEnd::run(WayOut way) {
  if (way == WayOut::broken) {
    hold_breaks();
  }
  const auto count = static_cast<std::size_t>(count_);
  for (std::size_t i = 0; i < count; ++i) {
    way = noticing_breaks(way);
    run_step(steps_[i], way);
    // A break's watch sees its end move on.
    note_break_progress();
  }
  return noticing_breaks(way);
}

void RunEnd::run_at_once() noexcept {
  const auto count = static_cast<std::size_t>(count_);
  for (std::size_t i = 0; i < count; ++i) {
    run_step(steps_[i], WayOut::at_once);
  }
}

void RunEnd::end_at_once(int signal_number) noexcept {
  run_at_once();
  end_as_signal(signal_number);
}

}  // namespace host
