#include "platform/machine/breaks.h"

#include <csignal>

#include "platform/machine/break_handlers.h"
#include "platform/machine/break_signals.h"

namespace host {
namespace {

bool ignored_at_start(int signal_number) {
  struct sigaction previous {};
  return sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN;
}

void install(int signal_number, void (*handler)(int), int flags) {
  if (ignored_at_start(signal_number)) {
    return;  // ignored by whoever started the program (nohup, a shell without job control)
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No break, and no stop, interrupts a handler.
  action.sa_mask = breaks_and_stops();
  sigaction(signal_number, &action, nullptr);
}

void install_fault(int signal_number) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN ||
      previous.sa_sigaction == on_fault) {
    return;
  }
  keep_fault_handler_before(signal_number, previous);
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// While it has its default action: one ignored at start stays ignored, and one that a library
// handles (a fuzzer's timer, say) keeps its handler.
void install_fatal(int signal_number) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 ||
      (previous.sa_handler != SIG_DFL && previous.sa_handler != on_fatal)) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_fatal;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_break_handlers(Terminal& terminal, RunEnd& run_end) {
  hand_to_break_handlers(terminal, run_end);
  make_break_watch(run_end);
  const int watch_signal = break_watch_signal();
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    switch (role_of(signal_number, watch_signal)) {
      // Without SA_RESTART: a read or a wait that a break interrupts returns, so that the
      // program's flow sees the break at once. So too for a stop: a frame cut short is not
      // finished on the shell's screen, and a read or a change of the terminal made in the
      // background is tried again only once the program has looked whether it is its turn.
      case SignalRole::break_signal:
        install(signal_number, on_break, 0);
        break;
      case SignalRole::stop:
        install(signal_number, on_stop, 0);
        break;
      case SignalRole::fault:
        install_fault(signal_number);
        break;
      case SignalRole::ignored:
        std::signal(signal_number, SIG_IGN);
        break;
      case SignalRole::fatal:
        install_fatal(signal_number);
        break;
      case SignalRole::left_alone:
        break;
    }
  }
}

void break_on_hang_up() noexcept {
  begin_break(SIGHUP);
}

BreaksHeld::BreaksHeld() noexcept {
  sigset_t held = breaks_and_stops();
  if (break_watch_signal() != 0) {
    sigaddset(&held, break_watch_signal());
  }
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

BreaksHeld::~BreaksHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

void hold_breaks() noexcept {
  const sigset_t held = breaks_and_stops();
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace host
