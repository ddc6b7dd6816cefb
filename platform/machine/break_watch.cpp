#include "platform/machine/break_watch.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/machine/break_signals.h"
#include "platform/machine/breaks.h"
#include "platform/machine/run_end.h"
#include "platform/system/first_break.h"
#include "platform/system/signal_end.h"
#include "platform/system/terminal.h"

namespace host {
namespace {

// The watch looks this often whether the program's flow has moved on. The flow is stuck when it
// has not for a second: a second of the processor's time spent getting nowhere (spinning in a
// library), or a second of looks that the process was there to take, nearly idle meanwhile
// (waiting on something that does not come). A busy machine or a stop only slows the flow down:
// its looks come late, and it still uses the processor when it can.
constexpr long watch_interval_nanoseconds = 50'000'000;
constexpr int looks_until_stuck = 20;
constexpr long long stuck_busy_nanoseconds = 1'000'000'000;
constexpr long long idle_nanoseconds = 20'000'000;

// What the watch's handler reaches.
RunEnd* watched_run_end = nullptr;
timer_t watch_timer{};
bool watch_timer_made = false;
int watch_signal = 0;
std::atomic<unsigned> break_progress{0};
unsigned progress_seen = 0;
int looks_without_progress = 0;
long long processor_at_progress = 0;
long long last_look = 0;
int stuck_line_fd = -1;
std::string stuck_line;
bool (*stuck_picture_owed)() = nullptr;

long long nanoseconds_of(clockid_t clock) noexcept {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The processor time the process has used so far. Safe in a signal handler.
long long processor_nanoseconds() noexcept {
  return nanoseconds_of(CLOCK_PROCESS_CPUTIME_ID);
}

// Whether this look comes well after the one before: the process was not there to take the
// looks between (stopped, or kept off the processor). Safe in a signal handler.
bool look_is_late() noexcept {
  const long long now = nanoseconds_of(CLOCK_MONOTONIC);
  const bool late = now - last_look > watch_interval_nanoseconds * 3 / 2;
  last_look = now;
  return late;
}

// The program's flow has not ended the break and is getting nowhere: the run ends here, without
// the screenshot, saying so.
[[noreturn]] void end_stuck_break() noexcept {
  watched_run_end->run_at_once();
  if (!stuck_line.empty() && stuck_picture_owed != nullptr && stuck_picture_owed()) {
    write_briefly(stuck_line_fd, stuck_line);
  }
  end_as_signal(first_break());
}

// A look of the watch. A look that comes late, after the process was stopped or kept off the
// processor, does not count: the flow had no time to move on.
void on_watch(int signal_number, siginfo_t* info, void* /*context*/) {
  if (info->si_code != SI_TIMER) {
    // The watch's signal, sent by someone else: a signal whose default action ends the process.
    if (first_break() == 0) {
      watched_run_end->end_at_once(signal_number);
    }
    return;
  }
  if (first_break() == 0) {
    return;
  }
  const int saved_errno = errno;
  const bool late = look_is_late();
  const unsigned progress = break_progress.load(std::memory_order_relaxed);
  const long long processor = processor_nanoseconds();
  if (progress != progress_seen) {
    progress_seen = progress;
    looks_without_progress = 0;
    processor_at_progress = processor;
  } else {
    const long long busy = processor - processor_at_progress;
    looks_without_progress += late ? 0 : 1;
    if (busy >= stuck_busy_nanoseconds ||
        (looks_without_progress >= looks_until_stuck && busy < idle_nanoseconds)) {
      end_stuck_break();
    }
  }
  errno = saved_errno;
}

}  // namespace

void make_break_watch(RunEnd& run_end) {
  watched_run_end = &run_end;
  if (watch_timer_made) {
    return;
  }
  // A real-time signal, which comes after SIGCONT's when both are pending, and which no one
  // sends by mistake.
  watch_signal = SIGRTMIN;
  struct sigaction action {};
  action.sa_sigaction = on_watch;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_mask = breaks_and_stops();
  sigaction(watch_signal, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = watch_signal;
  watch_timer_made = timer_create(CLOCK_MONOTONIC, &event, &watch_timer) == 0;
}

int break_watch_signal() noexcept {
  return watch_signal;
}

bool start_break_watch() noexcept {
  if (!watch_timer_made) {
    return false;
  }
  progress_seen = break_progress.load(std::memory_order_relaxed);
  looks_without_progress = 0;
  processor_at_progress = processor_nanoseconds();
  last_look = nanoseconds_of(CLOCK_MONOTONIC);
  itimerspec looks{};
  looks.it_value.tv_nsec = watch_interval_nanoseconds;
  looks.it_interval.tv_nsec = watch_interval_nanoseconds;
  return timer_settime(watch_timer, 0, &looks, nullptr) == 0;
}

void note_break_progress() noexcept {
  break_progress.fetch_add(1, std::memory_order_relaxed);
}

void set_stuck_break_line(int error, std::string line, bool (*picture_owed)()) {
  const BreaksHeld held;
  stuck_line_fd = error;
  stuck_line = std::move(line);
  stuck_picture_owed = picture_owed;
}

}  // namespace host
