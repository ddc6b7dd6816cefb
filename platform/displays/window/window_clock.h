// The clocks the window keeps its beat by, in nanoseconds.
#pragma once

#include <cstdint>
#include <ctime>

namespace host::window_clock {

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

inline std::int64_t now(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * nanoseconds_per_second + t.tv_nsec;
}

// The time the calling thread has spent running, not waiting.
inline std::int64_t thread_busy() {
  return now(CLOCK_THREAD_CPUTIME_ID);
}

// The key test comes after every batch, hundreds of thousands of times a second at full speed:
// a coarse clock, where there is one, tells more cheaply that nothing is due yet. It may lag
// the monotonic clock by up to its resolution.
#ifdef CLOCK_MONOTONIC_COARSE
inline constexpr clockid_t cheap = CLOCK_MONOTONIC_COARSE;
#else
inline constexpr clockid_t cheap = CLOCK_MONOTONIC;
#endif

inline std::int64_t cheap_lag() {
  timespec resolution{};
  if (clock_getres(cheap, &resolution) != 0) {
    return 0;
  }
  return static_cast<std::int64_t>(resolution.tv_sec) * nanoseconds_per_second + resolution.tv_nsec;
}

}  // namespace host::window_clock
