// The clocks the window keeps its beat by: std::chrono's steady clock, a cheaper coarse reading
// of the same clock, and the time the calling thread has spent running.
#pragma once

#include <chrono>
#include <ctime>

namespace host::window_clock {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using Duration = Clock::duration;

// The steady clock read coarsely: the key test comes after every batch, hundreds of thousands of
// times a second at full speed, and the coarse clock tells more cheaply that nothing is due yet.
// Its time points are the steady clock's (both are the system's monotonic clock, which is what
// libstdc++'s steady_clock reads), so the two compare directly; it may lag by up to its
// resolution.
struct CoarseClock {
  using duration = Clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = Clock::time_point;
  static constexpr bool is_steady = true;

  static time_point now() noexcept { return time_point{read(clock_id)}; }
  // How far behind the steady clock a reading may be.
  static duration lag() noexcept {
    timespec resolution{};
    if (clock_getres(clock_id, &resolution) != 0) {
      return duration::zero();
    }
    return to_duration(resolution);
  }

 private:
#ifdef CLOCK_MONOTONIC_COARSE
  static constexpr clockid_t clock_id = CLOCK_MONOTONIC_COARSE;
#else
  static constexpr clockid_t clock_id = CLOCK_MONOTONIC;
#endif
  static duration to_duration(const timespec& t) noexcept {
    return std::chrono::duration_cast<duration>(std::chrono::seconds{t.tv_sec} +
                                                std::chrono::nanoseconds{t.tv_nsec});
  }
  static duration read(clockid_t id) noexcept {
    timespec t{};
    clock_gettime(id, &t);
    return to_duration(t);
  }
  friend struct ThreadClock;
};

// The time the calling thread has spent running, not waiting.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    return time_point{CoarseClock::read(CLOCK_THREAD_CPUTIME_ID)};
  }
};

}  // namespace host::window_clock
