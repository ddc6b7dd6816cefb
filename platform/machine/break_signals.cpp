/*
 * Sorts signal numbers into roles by fixed tables, for the code that installs a handler by role.
 * The break and stop tables serve twice, in `role_of` and in the mask that `breaks_and_stops`
 * builds, so a number added to either is both classified and held off.
 */
#include "platform/machine/break_signals.h"

#include <algorithm>
#include <iterator>

namespace host {
namespace {

constexpr int break_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};
constexpr int harmless_signals[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGKILL, SIGSTOP};

template <std::size_t N>
bool among(int signal_number, const int (&set)[N]) {
  return std::find(std::begin(set), std::end(set), signal_number) != std::end(set);
}

}  // namespace

SignalRole role_of(int signal_number, int watch_signal) noexcept {
  if (among(signal_number, break_signals)) {
    return SignalRole::break_signal;
  }
  if (among(signal_number, stop_signals)) {
    return SignalRole::stop;
  }
  if (among(signal_number, fault_signals)) {
    return SignalRole::fault;
  }
  if (among(signal_number, ignored_signals)) {
    return SignalRole::ignored;
  }
  // The C library's own real-time signals lie below SIGRTMIN, and are not the program's.
  const bool library_own = signal_number > SIGSYS && signal_number < SIGRTMIN;
  // The watch uses SIGRTMIN itself, just past the library's range, so it needs a test of its own;
  // 0 matches no signal.
  if (among(signal_number, harmless_signals) || library_own || signal_number == watch_signal) {
    return SignalRole::left_alone;
  }
  // Whatever no table names, such as SIGUSR1 or SIGALRM, is taken to end the process.
  return SignalRole::fatal;
}

// The watch's signal is not in this set; `BreaksHeld` adds it.
sigset_t breaks_and_stops() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : break_signals) {
    sigaddset(&set, signal_number);
  }
  for (const int signal_number : stop_signals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace host
