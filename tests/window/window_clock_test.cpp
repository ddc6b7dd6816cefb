#include "platform/displays/window/window_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using host::window_clock::Clock;
using host::window_clock::CoarseClock;
using host::window_clock::ThreadClock;

// The coarse clock's readings compare with the steady clock's: the same clock, at most its
// resolution behind.
TEST(WindowClock, CoarseReadingsAreTheSteadyClocksAtMostALagBehind) {
  const auto lag = CoarseClock::lag();
  EXPECT_GE(lag, Clock::duration::zero());
  EXPECT_LE(lag, 100ms);
  for (int i = 0; i < 1000; ++i) {
    const CoarseClock::time_point coarse = CoarseClock::now();
    const Clock::time_point steady = Clock::now();
    ASSERT_LE(coarse, steady + 1us);
    // However busy the machine, never a whole second apart: another clock would be years off.
    ASSERT_LT(steady - coarse, lag + 1s);
  }
}

// The thread's clock counts the time it runs, not the time it sleeps.
TEST(WindowClock, ThreadClockCountsRunningNotSleeping) {
  const ThreadClock::time_point before_sleep = ThreadClock::now();
  const Clock::time_point wall_before = Clock::now();
  std::this_thread::sleep_for(50ms);
  const Clock::duration slept = Clock::now() - wall_before;
  EXPECT_LT(ThreadClock::now() - before_sleep, slept / 2);

  const ThreadClock::time_point before_work = ThreadClock::now();
  const Clock::time_point wall_start = Clock::now();
  while (ThreadClock::now() - before_work < 20ms) {
  }
  EXPECT_GE(Clock::now() - wall_start, 20ms) << "running time cannot outpace the wall clock";
}

}  // namespace
