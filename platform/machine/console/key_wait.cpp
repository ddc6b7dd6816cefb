#include "platform/machine/console/key_wait.h"

#include <poll.h>

#include <algorithm>
#include <ctime>

#include "platform/machine/console/keyboard.h"
#include "platform/machine/monitor.h"
#include "platform/system/first_break.h"

namespace host {
namespace {

// While the pace waits with a keyboard that cannot be waited on (the window's, a file, a
// terminal that is another job's for now), or a display that shows the picture, it looks about
// once a frame.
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
  WatchedDescriptors gone;  // hung up, or gone: nothing more will come on them
  for (;;) {
    if (keyboard.ask(Asker::wait) == KeyAnswer::key || first_break() != 0) {
      return;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      return;
    }
    Clock::duration wait = deadline - now;
    // A display is kept up to date while the pace waits (a resize, an uncovered window).
    const KeyWatch watch = keyboard.watch();
    if (watch.ask_each_frame || monitor.shows_picture()) {
      wait = std::min<Clock::duration>(wait, look_while_waiting);
    }
    const timespec timeout = to_timespec(wait);
    std::array<pollfd, WatchedDescriptors{}.fds.size()> waiting{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < watch.descriptors.count; ++i) {
      if (!gone.has(watch.descriptors.fds[i])) {
        waiting[count++] = pollfd{watch.descriptors.fds[i], POLLIN, 0};
      }
    }
    // A signal (a break, a resize, Ctrl+Z and back) ends the wait early, as a key does.
    if (ppoll(waiting.data(), count, &timeout, nullptr) > 0) {
      for (std::size_t i = 0; i < count; ++i) {
        if (waiting[i].revents != 0 && (waiting[i].revents & POLLIN) == 0) {
          gone.add(waiting[i].fd);
        }
      }
    }
    monitor.drawing();
  }
}

}  // namespace host
