#include "platform/machine/breaks.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/system/first_break.h"
#include "platform/system/terminal.h"

namespace host {
namespace {

constexpr int break_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// How long the program's own flow has to end on a break before the handler's timer ends it.
constexpr long overdue_after_nanoseconds = 40'000'000;
constexpr int overdue_signal = SIGALRM;

// What the handlers reach: the terminal to put back, the files to remove, and the timer that
// ends a break that the program's flow has not ended in time.
Terminal* break_terminal = nullptr;
void (*remove_unfinished_files)() noexcept = nullptr;
timer_t overdue_timer{};
bool overdue_timer_made = false;
// The thread the program runs on: the one whose read or wait a break must cut short.
pthread_t program_thread{};

sigset_t breaks_and_suspend() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : break_signals) {
    sigaddset(&set, signal_number);
  }
  sigaddset(&set, SIGTSTP);
  return set;
}

// The program's flow did not end the break in time: it ends here, without the screenshot.
void on_overdue(int /*signal_number*/) {
  if (remove_unfinished_files != nullptr) {
    remove_unfinished_files();
  }
  if (break_terminal != nullptr) {
    break_terminal->give_back();
  }
  end_as_signal(first_break());
}

bool arm_overdue_timer() noexcept {
  if (!overdue_timer_made) {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = on_overdue;
  action.sa_mask = breaks_and_suspend();
  if (sigaction(overdue_signal, &action, nullptr) != 0) {
    return false;
  }
  itimerspec once{};
  once.it_value.tv_nsec = overdue_after_nanoseconds;
  return timer_settime(overdue_timer, 0, &once, nullptr) == 0;
}

// The first break is recorded and the terminal put back at once; the rest is the program's
// flow's to do. Later breaks change nothing.
void on_break(int signal_number) {
  const int saved_errno = errno;
  if (record_break(signal_number)) {
    if (break_terminal != nullptr) {
      break_terminal->give_back();
    }
    if (!arm_overdue_timer()) {
      if (remove_unfinished_files != nullptr) {
        remove_unfinished_files();
      }
      end_as_signal(signal_number);
    }
  }
  // Taken by a thread of a library's (a window system's, say): the program's own thread gets it
  // too, and finds the break recorded, so that what it waits in is cut short.
  if (!pthread_equal(pthread_self(), program_thread)) {
    pthread_kill(program_thread, signal_number);
  }
  errno = saved_errno;
}

// Ctrl+Z: the terminal goes back to the shell as it was found while the program is stopped;
// when it is continued, the modes and the picture come back. A program that a break is ending
// is not stopped.
void on_suspend(int signal_number) {
  const int saved_errno = errno;
  if (first_break() != 0) {
    return;
  }
  if (break_terminal != nullptr) {
    break_terminal->suspend();
  }
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &mine);
  sigset_t suspend_only;
  sigemptyset(&suspend_only);
  sigaddset(&suspend_only, signal_number);
  sigprocmask(SIG_UNBLOCK, &suspend_only, nullptr);
  raise(signal_number);
  // Continued.
  sigaction(signal_number, &mine, nullptr);
  if (break_terminal != nullptr) {
    break_terminal->resume();
  }
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction previous {};
  sigaction(signal_number, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) {
    return;  // ignored by whoever started the program (nohup, a shell without job control)
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No break, and no Ctrl+Z, interrupts a handler.
  action.sa_mask = breaks_and_suspend();
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_break_handlers(const BreakCleanUp& clean_up) {
  break_terminal = clean_up.terminal;
  remove_unfinished_files = clean_up.remove_unfinished_files;
  program_thread = pthread_self();
  if (!overdue_timer_made) {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = overdue_signal;
    overdue_timer_made = timer_create(CLOCK_MONOTONIC, &event, &overdue_timer) == 0;
  }
  // Without SA_RESTART: a read or a wait that a break interrupts returns, so that the program's
  // flow sees the break at once.
  for (const int signal_number : break_signals) {
    install(signal_number, on_break, 0);
  }
  install(SIGTSTP, on_suspend, SA_RESTART);
  // A stream whose reader has gone loses its output, and so does a file that has reached the
  // size limit (a screenshot is then reported as not written); the program goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

BreaksHeld::BreaksHeld() noexcept {
  sigset_t held = breaks_and_suspend();
  sigaddset(&held, overdue_signal);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

BreaksHeld::~BreaksHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void hold_breaks() noexcept {
  const sigset_t held = breaks_and_suspend();
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

void end_as_signal(int signal_number) noexcept {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // Its default action does not end the process (no break signal is one of those): end as if
  // it had.
  ::_exit(128 + signal_number);
}

}  // namespace host
