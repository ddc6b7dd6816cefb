#include "platform/machine/break_handlers.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>

#include "platform/machine/break_watch.h"
#include "platform/machine/run_end.h"
#include "platform/system/first_break.h"
#include "platform/system/signal_end.h"
#include "platform/system/terminal.h"

namespace host {
namespace {

Terminal* break_terminal = nullptr;
RunEnd* handlers_run_end = nullptr;
struct sigaction fault_handler_before[NSIG] = {};
// The thread the program runs on: the one whose read or wait a break must cut short.
pthread_t program_thread{};

}  // namespace

void hand_to_break_handlers(Terminal& terminal, RunEnd& run_end) {
  break_terminal = &terminal;
  handlers_run_end = &run_end;
  program_thread = pthread_self();
}

// The first break is recorded and the terminal put back at once; the rest is the program's
// flow's to do. Later breaks change nothing.
void begin_break(int signal_number) noexcept {
  if (!record_break(signal_number)) {
    return;
  }
  if (break_terminal != nullptr) {
    break_terminal->give_back();
  }
  if (!start_break_watch()) {
    if (handlers_run_end != nullptr) {
      handlers_run_end->run_at_once();
    }
    end_as_signal(signal_number);
  }
}

void on_break(int signal_number) {
  const int saved_errno = errno;
  begin_break(signal_number);
  // Taken by a thread of a library's (a window system's, say): the program's own thread gets it
  // too, and finds the break recorded, so that what it waits in is cut short.
  if (!pthread_equal(pthread_self(), program_thread)) {
    pthread_kill(program_thread, signal_number);
  }
  errno = saved_errno;
}

// Ctrl+Z, or a read or a change of the terminal from the background: the terminal goes back to
// the shell as it was found while the program is stopped; when it is continued in the
// foreground, the modes and the picture come back. A program that a break is ending is not
// stopped.
void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (first_break() != 0) {
    return;
  }
  break_terminal->suspend();
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &mine);
  take_signal_now(signal_number);
  // Continued: in the background (`bg`, or `kill %1` continuing it to end) the terminal stays
  // the shell's; breaks that came meanwhile are taken once this returns.
  sigaction(signal_number, &mine, nullptr);
  break_terminal->take_back();
  errno = saved_errno;
}

void on_fatal(int signal_number) {
  if (first_break() != 0) {
    return;  // a break is ending the run already, with its own status
  }
  handlers_run_end->end_at_once(signal_number);
}

// A fault of the program's: the run's end, then whatever handled it before.
void on_fault(int signal_number, siginfo_t* info, void* /*context*/) {
  handlers_run_end->run_at_once();
  sigaction(signal_number, &fault_handler_before[signal_number], nullptr);
  // A fault raised by an instruction is raised again when it runs again; a sent one is sent
  // again.
  if (info == nullptr || info->si_code <= 0 || signal_number == SIGABRT) {
    take_signal_now(signal_number);
  }
}

void keep_fault_handler_before(int signal_number, const struct sigaction& before) {
  fault_handler_before[signal_number] = before;
}

}  // namespace host
