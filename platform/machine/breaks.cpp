#include "platform/machine/breaks.h"

#include <cerrno>
#include <csignal>

#include "platform/machine/machine.h"

namespace host {
namespace {

// The terminal that a signal handler puts back.
Terminal* break_terminal = nullptr;

// A break ends the program at once with the signal's own status; only the terminal is put
// back first.
void on_break(int signal_number) {
  if (break_terminal != nullptr) {
    break_terminal->restore();
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Ctrl+Z: the terminal goes back to the shell as it was found while the program is stopped;
// when it is continued, the modes and the picture come back.
void on_suspend(int signal_number) {
  const int saved_errno = errno;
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
  sigemptyset(&action.sa_mask);
  for (const int blocked : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
    sigaddset(&action.sa_mask, blocked);
  }
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_break_handlers(Machine& machine) {
  break_terminal = &machine.terminal;
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    install(signal_number, on_break, 0);
  }
  install(SIGTSTP, on_suspend, SA_RESTART);
  // A stream whose reader has gone loses its output; the program goes on.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace host
