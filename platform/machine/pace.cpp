#include "platform/machine/pace.h"

#include <cerrno>

namespace host {
namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

std::int64_t to_nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * nanoseconds_per_second + t.tv_nsec;
}

timespec from_nanoseconds(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / nanoseconds_per_second),
                  static_cast<long>(ns % nanoseconds_per_second)};
}

// Once the plot has fallen this far behind (a suspended process, a busy machine), it starts
// counting afresh instead of rushing to catch up.
constexpr std::int64_t longest_lag = nanoseconds_per_second / 4;

}  // namespace

void Pace::set(std::uint32_t dots_per_second) {
  dots_per_second_ = dots_per_second;
  started_ = false;
}

void Pace::keep(std::uint64_t dots) {
  if (dots_per_second_ == 0) {
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (!started_) {
    started_ = true;
    start_ = now;
    start_dots_ = dots;
    return;
  }
  const double elapsed = static_cast<double>(dots - start_dots_) / dots_per_second_;
  const auto due = to_nanoseconds(start_) + static_cast<std::int64_t>(elapsed * 1e9);
  const auto lag = to_nanoseconds(now) - due;
  if (lag > longest_lag) {
    start_ = now;
    start_dots_ = dots;
    return;
  }
  if (lag >= 0) {
    return;
  }
  const timespec wake = from_nanoseconds(due);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

}  // namespace host
