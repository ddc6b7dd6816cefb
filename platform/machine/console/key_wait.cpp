#include "platform/machine/console/key_wait.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

#include "platform/machine/console/keyboard.h"
#include "platform/machine/monitor.h"
#include "platform/system/first_break.h"

namespace host {
namespace {

// While the pace waits with a keyboard that cannot be waited on (the window's, a file), or a
// display that shows the picture, it looks about once a frame.
constexpr auto look_while_waiting = std::chrono::milliseconds(1000 / 60);

timespec to_timespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((duration - seconds).count())};
}

}  // namespace

void wait_for_key(Keyboard& keyboard, Monitor& monitor,
                  std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  // A scripted key comes after so many key tests, whatever the time; no key comes without a
  // keyboard. A display is kept up to date while the pace waits (a resize, an uncovered window).
  const bool keys_come = keyboard.keys_come();
  const bool asked = keyboard.asked_while_waiting() || monitor.shows_picture();
  WatchedDescriptors watched;
  keyboard.watch(watched);
  for (;;) {
    if ((keys_come && keyboard.look()) || first_break() != 0) {
      return;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      return;
    }
    Clock::duration wait = deadline - now;
    // Away from the terminal, its input is another job's: the wait only looks, now and then,
    // whether the terminal is the program's again.
    const bool away = keyboard.away();
    if (asked || away) {
      wait = std::min<Clock::duration>(wait, look_while_waiting);
    }
    const timespec timeout = to_timespec(wait);
    std::array<pollfd, watched.fds.size()> waiting{};
    for (std::size_t i = 0; i < watched.count; ++i) {
      waiting[i] = pollfd{watched.fds[i], POLLIN, 0};
    }
    // A signal (a break, a resize, Ctrl+Z and back) ends the wait early, as a key does.
    const int ready = ppoll(waiting.data(), away ? 0 : watched.count, &timeout, nullptr);
    if (ready > 0) {
      // Hung up, or gone: nothing more will come on it, so it is no longer watched.
      WatchedDescriptors still;
      for (std::size_t i = 0; i < watched.count; ++i) {
        if (waiting[i].revents == 0 || (waiting[i].revents & POLLIN) != 0) {
          still.add(watched.fds[i]);
        }
      }
      watched = still;
    }
    keyboard.notice_hang_up();
    monitor.drawing();
  }
}

}  // namespace host
