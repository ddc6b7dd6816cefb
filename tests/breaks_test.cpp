// The parts of breaks made alone, each in a child process of its own where it records a break or
// ends one: which signal is which, what ending a run does on each way out, how a part that
// cannot reach the machine asks for a break, and how a process ends as a signal does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/machine/break_signals.h"
#include "platform/machine/run_end.h"
#include "platform/system/break_request.h"
#include "platform/system/first_break.h"
#include "platform/system/signal_end.h"
#include "tests/file_bytes.h"
#include "tests/machine_fixture.h"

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

struct RoleCase {
  const char* name;
  int signal_number;
  host::SignalRole role;
};

class SignalRoles : public testing::TestWithParam<RoleCase> {};

TEST_P(SignalRoles, SayWhatTheProgramDoesWithEachSignal) {
  const RoleCase& c = GetParam();
  EXPECT_EQ(host::role_of(c.signal_number, SIGRTMIN), c.role);
}

using host::SignalRole;

INSTANTIATE_TEST_SUITE_P(
    Table, SignalRoles,
    testing::Values(RoleCase{"Interrupt", SIGINT, SignalRole::break_signal},
                    RoleCase{"Quit", SIGQUIT, SignalRole::break_signal},
                    RoleCase{"Terminate", SIGTERM, SignalRole::break_signal},
                    RoleCase{"HangUp", SIGHUP, SignalRole::break_signal},
                    RoleCase{"TerminalStop", SIGTSTP, SignalRole::stop},
                    RoleCase{"BackgroundRead", SIGTTIN, SignalRole::stop},
                    RoleCase{"BackgroundWrite", SIGTTOU, SignalRole::stop},
                    RoleCase{"Segmentation", SIGSEGV, SignalRole::fault},
                    RoleCase{"Abort", SIGABRT, SignalRole::fault},
                    RoleCase{"FloatingPoint", SIGFPE, SignalRole::fault},
                    RoleCase{"BrokenPipe", SIGPIPE, SignalRole::ignored},
                    RoleCase{"FileSizeLimit", SIGXFSZ, SignalRole::ignored},
                    RoleCase{"Child", SIGCHLD, SignalRole::left_alone},
                    RoleCase{"Continue", SIGCONT, SignalRole::left_alone},
                    RoleCase{"WindowSize", SIGWINCH, SignalRole::left_alone},
                    RoleCase{"Kill", SIGKILL, SignalRole::left_alone},
                    RoleCase{"TheCLibrarysOwn", SIGRTMIN - 1, SignalRole::left_alone},
                    RoleCase{"TheWatchs", SIGRTMIN, SignalRole::left_alone},
                    RoleCase{"User", SIGUSR1, SignalRole::fatal},
                    RoleCase{"Alarm", SIGALRM, SignalRole::fatal},
                    RoleCase{"ProcessorTimeLimit", SIGXCPU, SignalRole::fatal},
                    RoleCase{"RealTimeAfterTheWatchs", SIGRTMIN + 1, SignalRole::fatal},
                    RoleCase{"LastRealTime", SIGRTMAX, SignalRole::fatal}),
    [](const testing::TestParamInfo<RoleCase>& info) { return std::string{info.param.name}; });

TEST(BreaksAndStops, AreHeldOffTogether) {
  const sigset_t set = host::breaks_and_stops();
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    EXPECT_EQ(sigismember(&set, signal_number), 1) << signal_number;
  }
  for (const int signal_number : {SIGSEGV, SIGPIPE, SIGCHLD, SIGUSR1, SIGRTMIN}) {
    EXPECT_EQ(sigismember(&set, signal_number), 0) << signal_number;
  }
}

// Steps that write their letter and the way out they ran on ('p', 'b', 'a') to a file, and one
// that records a break as it runs, as a Ctrl+C during the program's own end would.
struct RunEndRecord {
  int file = -1;
};

char way_letter(host::WayOut way) {
  switch (way) {
    case host::WayOut::program:
      return 'p';
    case host::WayOut::broken:
      return 'b';
    case host::WayOut::at_once:
      return 'a';
  }
  return '?';
}

template <char Letter>
void note_step(void* record, host::WayOut way) {
  const char bytes[] = {Letter, way_letter(way), ' '};
  testing_support::write_all(static_cast<RunEndRecord*>(record)->file, std::string{bytes, 3});
}

void note_step_then_break(void* record, host::WayOut way) {
  note_step<'F'>(record, way);
  host::record_break(SIGTERM);
}

struct RunEndCase {
  const char* name;
  host::WayOut way;
  bool break_during_the_flush;
  const char* steps;  // as run
  host::WayOut ended;
};

class RunEndList : public testing::TestWithParam<RunEndCase> {};

// The list as the machine has it, in kind: a break's first step, a flush only the program's own
// end does, the picture, something only an end at once does, and the terminal on every way.
TEST_P(RunEndList, RunsEachStepInOrderOnTheWaysOutItIsFor) {
  const RunEndCase& c = GetParam();
  RunEndRecord record{testing_support::memory_file("steps")};
  const Ending ending = run_in_child([&c, &record] {
    host::RunEnd list;
    list.add(host::WayOut::broken, note_step<'B'>, &record);
    list.add(host::WayOut::program,
             c.break_during_the_flush ? note_step_then_break : note_step<'F'>, &record);
    list.add(host::WayOut::program | host::WayOut::broken, note_step<'P'>, &record);
    list.add(host::WayOut::at_once, note_step<'R'>, &record);
    list.add(host::WayOut::program | host::WayOut::broken | host::WayOut::at_once, note_step<'T'>,
             &record);
    host::WayOut ended = c.way;
    if (c.way == host::WayOut::at_once) {
      list.run_at_once();
    } else {
      ended = list.run(c.way);
    }
    // Once a break ends the run, nothing interrupts the rest of it.
    sigset_t held;
    sigprocmask(SIG_BLOCK, nullptr, &held);
    const bool breaks_held = sigismember(&held, SIGINT) == 1 && sigismember(&held, SIGTSTP) == 1;
    const bool broken = ended == host::WayOut::broken;
    _exit(ended == c.ended && breaks_held == broken ? 0 : 1);
  });
  EXPECT_EQ(ending.status, 0) << "ended on another way, or breaks held off where they should "
                                 "not be (or not held where they should)";
  EXPECT_EQ(testing_support::read_whole(record.file), c.steps);
  close(record.file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunEndList,
    testing::Values(
        RunEndCase{"TheProgramsOwnEnd", host::WayOut::program, false, "Fp Pp Tp ",
                   host::WayOut::program},
        RunEndCase{"ABreak", host::WayOut::broken, false, "Bb Pb Tb ", host::WayOut::broken},
        RunEndCase{"AtOnce", host::WayOut::at_once, false, "Ra Ta ", host::WayOut::at_once},
        // The rest of the program's end is a break's.
        RunEndCase{"ABreakDuringTheProgramsOwnEnd", host::WayOut::program, true, "Fp Pb Tb ",
                   host::WayOut::broken}),
    [](const testing::TestParamInfo<RunEndCase>& info) { return std::string{info.param.name}; });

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
