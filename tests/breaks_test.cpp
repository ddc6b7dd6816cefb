// The parts of breaks made alone, each in a child process of its own where it ends one: how a
// part that cannot reach the machine asks for a break, and how a process ends as a signal does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/system/break_request.h"
#include "platform/system/signal_end.h"

namespace {

// How a child process ended: by a signal (its number), or with an exit status.
struct Ending {
  int signal_number = 0;
  int status = -1;
};

template <typename Body>
Ending run_in_child(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) {
    return Ending{WTERMSIG(status), -1};
  }
  return Ending{0, WEXITSTATUS(status)};
}

volatile std::sig_atomic_t interrupts_handled = 0;

void count_interrupt(int /*signal_number*/) {
  interrupts_handled = interrupts_handled + 1;
}

enum class Interrupt { handled, default_action, ignored, blocked };

struct BreakRequestCase {
  const char* name;
  Interrupt interrupt;
  Ending ending;
};

class BreakRequest : public testing::TestWithParam<BreakRequestCase> {};

// Handled, the break is the handler's to end the run on, at once; otherwise the process ends
// here, as by Ctrl+C, even where SIGINT was ignored or held off.
TEST_P(BreakRequest, IsTheHandlersOrEndsTheProcessAsCtrlCWould) {
  const BreakRequestCase& c = GetParam();
  const Ending ending = run_in_child([&c] {
    switch (c.interrupt) {
      case Interrupt::handled:
        std::signal(SIGINT, count_interrupt);
        break;
      case Interrupt::default_action:
        std::signal(SIGINT, SIG_DFL);
        break;
      case Interrupt::ignored:
        std::signal(SIGINT, SIG_IGN);
        break;
      case Interrupt::blocked: {
        std::signal(SIGINT, SIG_DFL);
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_BLOCK, &interrupt, nullptr);
        break;
      }
    }
    host::request_break();
    // Returned: the handler must have had it, once.
    _exit(interrupts_handled == 1 ? 0 : 1);
  });
  EXPECT_EQ(ending.signal_number, c.ending.signal_number);
  EXPECT_EQ(ending.status, c.ending.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BreakRequest,
    testing::Values(BreakRequestCase{"Handled", Interrupt::handled, {0, 0}},
                    BreakRequestCase{"NotHandled", Interrupt::default_action, {SIGINT, -1}},
                    BreakRequestCase{"Ignored", Interrupt::ignored, {SIGINT, -1}},
                    BreakRequestCase{"HeldOff", Interrupt::blocked, {SIGINT, -1}}),
    [](const testing::TestParamInfo<BreakRequestCase>& info) {
      return std::string{info.param.name};
    });

struct SignalEndCase {
  const char* name;
  int signal_number;
  bool handled_before;
  Ending ending;
};

class SignalEnd : public testing::TestWithParam<SignalEndCase> {};

// Whatever handled the signal before, and whether it was held off.
TEST_P(SignalEnd, EndsWithTheSignalsOwnStatus) {
  const SignalEndCase& c = GetParam();
  const Ending ending = run_in_child([&c] {
    if (c.handled_before) {
      std::signal(c.signal_number, count_interrupt);
    }
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    host::end_as_signal(c.signal_number);
  });
  EXPECT_EQ(ending.signal_number, c.ending.signal_number);
  EXPECT_EQ(ending.status, c.ending.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalEnd,
    testing::Values(SignalEndCase{"Terminate", SIGTERM, false, {SIGTERM, -1}},
                    SignalEndCase{"HandledInterrupt", SIGINT, true, {SIGINT, -1}},
                    SignalEndCase{"HandledHangUp", SIGHUP, true, {SIGHUP, -1}},
                    // Its default action goes on: ended as if it had ended the process.
                    SignalEndCase{"ChildStatus", SIGCHLD, false, {0, 128 + SIGCHLD}},
                    SignalEndCase{"WindowSize", SIGWINCH, true, {0, 128 + SIGWINCH}}),
    [](const testing::TestParamInfo<SignalEndCase>& info) { return std::string{info.param.name}; });

}  // namespace
