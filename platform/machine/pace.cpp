#include "platform/machine/pace.h"

namespace host {
namespace {

// Once the plot has fallen this far behind (a suspended process, a busy machine), it starts
// counting afresh instead of rushing to catch up.
constexpr auto longest_lag = std::chrono::milliseconds(250);

}  // namespace

void Pace::set(std::uint32_t dots_per_second) {
  dots_per_second_ = dots_per_second;
  started_ = false;
}

std::optional<Pace::Clock::time_point> Pace::due(std::uint64_t dots, Clock::time_point now) {
  if (dots_per_second_ == 0) {
    return std::nullopt;
  }
  if (!started_ || dots < start_dots_) {
    started_ = true;
    start_ = now;
    start_dots_ = dots;
    return std::nullopt;
  }
  const std::chrono::duration<double> elapsed{static_cast<double>(dots - start_dots_) /
                                              dots_per_second_};
  const Clock::time_point due = start_ + std::chrono::duration_cast<Clock::duration>(elapsed);
  if (now - due > longest_lag) {
    start_ = now;
    start_dots_ = dots;
    return std::nullopt;
  }
  if (now >= due) {
    return std::nullopt;
  }
  return due;
}

}  // namespace host
