// The system calls that the web build's C library lacks, as the page provides them. The page has
// no pipes, no signals and no timers that raise them; its descriptors never become ready of
// themselves, so a wait is a wait for time to pass, or for a key or a tap on the page, which
// hands the browser its turn meanwhile.
#include <emscripten/emscripten.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

// clang-format off
// The program is suspended (Asyncify) until the page calls `wake_up`. A wait here is the
// pace's, between batches; the page tells it from a key test's.
EM_JS(void, hypotrochoid_page_wait, (double milliseconds), {
  Asyncify.handleSleep((wake_up) => Module.page.pause(milliseconds, wake_up));
});
// clang-format on

extern "C" {

int ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* /*mask*/) {
  for (nfds_t i = 0; i < count; ++i) {
    descriptors[i].revents = 0;
  }
  // No timeout waits for good: in a page, until the next key or tap.
  const double milliseconds = timeout == nullptr ? 1e9
                                                 : static_cast<double>(timeout->tv_sec) * 1e3 +
                                                       static_cast<double>(timeout->tv_nsec) / 1e6;
  hypotrochoid_page_wait(milliseconds);
  return 0;
}

ssize_t tee(int /*in*/, int /*out*/, std::size_t /*length*/, unsigned /*flags*/) {
  errno = EINVAL;  // neither end is a pipe
  return -1;
}

int timer_create(clockid_t /*clock*/, sigevent* /*event*/, timer_t* /*timer*/) {
  errno = ENOTSUP;
  return -1;
}

int timer_settime(timer_t /*timer*/, int /*flags*/, const itimerspec* /*value*/,
                  itimerspec* /*previous*/) {
  errno = EINVAL;
  return -1;
}

int pthread_kill(pthread_t /*thread*/, int /*signal_number*/) {
  return ESRCH;
}

}  // extern "C"
