// Every way the program can end, run end to end: each ends with its documented status, leaves
// what it owes on the streams it can still write, and never hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace {

using testing_support::Program;
using testing_support::ProgramResult;
using Output = Program::Output;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

const std::string both_prompts = "Circle ratio (>=1: \r\nPen position (>1): ";

using testing_support::ScratchDirectory;

// Curve pixels: lit, and off both axes.
int curve_pixels(const testing_support::Picture& picture) {
  const int cx = picture.width / 2 - 1;
  const int cy = picture.height / 2 - 1;
  int curve = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      curve += x != cx && y != cy && picture.at(x, y) != 0;
    }
  }
  return curve;
}

struct BreakCase {
  const char* name;
  int signal_number;
  const char* replies;  // empty: the signal comes while the first prompt waits for its reply
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class Breaks : public testing::TestWithParam<BreakCase> {};

TEST_P(Breaks, EndAtOnceWithTheSignalsStatusAndLoseBufferedOutput) {
  const BreakCase& c = GetParam();
  const ScratchDirectory scratch{std::string{"break_"} + c.name};
  const std::string plot_begun = scratch.file("plot.png");
  Program program;
  if (*c.replies != '\0') {
    program.once_plotting(plot_begun);
  }
  const ProgramResult result = program.run_with_pipe_then_signal(c.replies, c.signal_number);
  EXPECT_EQ(result.status, 128 + c.signal_number);
  if (*c.replies != '\0') {
    // The plot had begun: the program had cleared its questions away, and a picture stands.
    EXPECT_EQ(testing_support::read_png(plot_begun).width, 640);
  }
  // Nothing is cleaned up but the terminal: the prompts were still in the buffer.
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "");
}

INSTANTIATE_TEST_SUITE_P(AtAPromptAndDuringThePlot, Breaks,
                         testing::Values(BreakCase{"InterruptAtAPrompt", SIGINT, ""},
                                         BreakCase{"InterruptDuringThePlot", SIGINT, "3\n2\n"},
                                         BreakCase{"TerminateAtAPrompt", SIGTERM, ""},
                                         BreakCase{"TerminateDuringThePlot", SIGTERM, "3\n2\n"},
                                         BreakCase{"HangUpAtAPrompt", SIGHUP, ""},
                                         BreakCase{"HangUpDuringThePlot", SIGHUP, "3\n2\n"},
                                         BreakCase{"QuitAtAPrompt", SIGQUIT, ""},
                                         BreakCase{"QuitDuringThePlot", SIGQUIT, "3\n2\n"}),
                         [](const testing::TestParamInfo<BreakCase>& info) {
                           return std::string{info.param.name};
                         });

// At the slowest pace a batch of twenty dots takes twenty seconds; a key or a break must not wait
// for it.
class BreaksAtTheSlowestPace : public testing::TestWithParam<int> {};

TEST_P(BreaksAtTheSlowestPace, EndTheRunWhileThePaceWaits) {
  const int signal_number = GetParam();
  const ProgramResult result = Program{{"HYPOTROCHOID_SPEED=1"}}
                                   .with_time_limit(milliseconds(5000))
                                   .run_with_pipe_then_signal("3\n2\n", signal_number);
  EXPECT_EQ(result.status, 128 + signal_number);
}

INSTANTIATE_TEST_SUITE_P(Signals, BreaksAtTheSlowestPace,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) -> std::string {
                           switch (info.param) {
                             case SIGINT:
                               return "Interrupt";
                             case SIGTERM:
                               return "Terminate";
                             case SIGHUP:
                               return "HangUp";
                             case SIGQUIT:
                               return "Quit";
                             default:
                               return "Signal" + std::to_string(info.param);
                           }
                         });

TEST(Pace, AKeyThroughAPipeEndsThePlotWithoutWaitingForTheBatch) {
  const ProgramResult result = Program{{"HYPOTROCHOID_SPEED=1"}}
                                   .with_time_limit(milliseconds(5000))
                                   .run_with_pipe("3\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.unread_input, "k");
}

TEST(Pace, AKeyAddedToAFileEndsThePlotWithoutWaitingForTheBatch) {
  const ProgramResult result = Program{{"HYPOTROCHOID_SPEED=1"}}
                                   .with_time_limit(milliseconds(5000))
                                   .run_with_file_then_key("3\n2\n", "q");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.unread_input, "q");
}

void expect_ignored_signals_to_stay_ignored(const std::vector<int>& ignored) {
  const ProgramResult result =
      Program{}.with_signals_ignored(ignored).run_with_pipe_signals_then_key("3\n2\n", ignored,
                                                                             "k");
  EXPECT_EQ(result.status, 0) << "an ignored signal ended the program";
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.unread_input, "k");
}

TEST(WaysOut, SignalsIgnoredAtStartStayIgnored) {
  // Breaks, and signals that would end the program or stop it.
  expect_ignored_signals_to_stay_ignored({SIGHUP, SIGINT, SIGUSR1, SIGALRM, SIGTTIN});
}

TEST(WaysOut, ARealTimeSignalIgnoredAtStartStaysIgnored) {
  expect_ignored_signals_to_stay_ignored({SIGRTMIN + 3});
}

TEST(WaysOut, AnIgnoredSignalLeavesTheOthersBreaks) {
  const ProgramResult result = Program{}.with_signals_ignored({SIGHUP}).run_with_pipe_then_signals(
      "3\n2\n", {SIGHUP, SIGTERM});
  EXPECT_EQ(result.status, 128 + SIGTERM);
}

// Signals that are pending together are taken lowest first; what may never happen is that one
// sent after the break that is already ending the program sets the status.
TEST(WaysOut, ABurstOfBreaksEndsWithOneThatCameFirst) {
  for (int run = 0; run < 10; ++run) {
    const ProgramResult result =
        Program{}.run_with_pipe_then_signals("3\n2\n", {SIGINT, SIGTERM, SIGHUP});
    EXPECT_TRUE(result.status == 128 + SIGINT || result.status == 128 + SIGHUP)
        << "run " << run << " ended with " << result.status;
  }
}

TEST(WaysOut, BreaksThatComeWhileTheFirstEndsTheRunChangeNothing) {
  ScratchDirectory directory{"later_breaks"};
  for (int run = 0; run < 5; ++run) {
    // The screenshot keeps the program a moment longer on its way out.
    const ProgramResult result =
        Program{{"HYPOTROCHOID_SCREENSHOT=" + directory.file("shot.png")}}
            .with_signals_one_at_a_time()
            .run_with_pipe_then_signals("3\n2\n", {SIGINT, SIGTERM, SIGHUP});
    EXPECT_EQ(result.status, 128 + SIGINT) << "run " << run;
  }
}

TEST(Breaks, SaveThePictureAsItStood) {
  ScratchDirectory directory{"break_picture"};
  const std::string screenshot = directory.file("shot.png");
  const ProgramResult result = Program{
      {"HYPOTROCHOID_SCREENSHOT=" + screenshot,
       "HYPOTROCHOID_SPEED=20000"}}.run_with_pipe_then_signal("3\n2\n", SIGTERM);
  EXPECT_EQ(result.status, 128 + SIGTERM);
  const testing_support::Picture picture = testing_support::read_png(screenshot);
  ASSERT_EQ(picture.width, 640);
  EXPECT_EQ(picture.at(319, 0), 0xAA0000U) << "the axes are not on the picture";
  EXPECT_GT(curve_pixels(picture), 20) << "the curve is not on the picture";
  EXPECT_EQ(directory.names(), std::set<std::string>{"shot.png"});
}

TEST(Breaks, LeaveNoTemporaryFileWhateverTheyInterrupt) {
  ScratchDirectory directory{"break_temporary"};
  const std::string screenshot = directory.file("shot.png");
  for (int after = 0; after < 30; ++after) {
    const ProgramResult result =
        Program{{"HYPOTROCHOID_SCREENSHOT=" + screenshot}}.run_with_pipe_and_signal_after(
            "3\n2\n", milliseconds(after), SIGTERM);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    for (const std::string& name : directory.names()) {
      EXPECT_EQ(name, "shot.png") << "left after a break " << after << " ms in";
      if (name != "shot.png") {
        fs::remove(directory.path() / name);
      }
    }
  }
}

struct SlowInputCase {
  const char* name;
  const char* replies;
};

void PrintTo(const SlowInputCase& c, std::ostream* os) {
  *os << c.name;
}

class SlowInput : public testing::TestWithParam<SlowInputCase> {};

// The replies come a byte at a time: each read gets one, and a line end may come apart.
TEST_P(SlowInput, ARunByteByByteIsTheSameRun) {
  const ProgramResult result = Program{}
                                   .with_replies_a_byte_at_a_time(milliseconds(3))
                                   .run_with_pipe(GetParam().replies, "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.unread_input, "k");
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, SlowInput,
    testing::Values(SlowInputCase{"LineFeeds", "3\n2\n"},
                    SlowInputCase{"CarriageReturnsAlone", "3\r2\r"},
                    SlowInputCase{"CarriageReturnsAndLineFeeds", "3\r\n2\r\n"}),
    [](const testing::TestParamInfo<SlowInputCase>& info) { return std::string{info.param.name}; });

TEST(WaysOut, CarriageReturnsAloneEndTheRepliesAndTheKeyStillEndsThePlot) {
  const ProgramResult result = Program{}.run_with_pipe("3\r2\r", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.unread_input, "k");
}

// A reply's carriage return ended what had arrived, so it ended the line; the line feed that
// follows it later completes that line end, and only what comes after is a key.
TEST(WaysOut, ALineFeedThatCompletesALineEndThroughAPipeIsNoKey) {
  const ProgramResult result =
      Program{}.with_time_limit(milliseconds(5000)).run_with_pipe("3\r2\r", "\nk");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.unread_input, "k");
}

TEST(WaysOut, ALineFeedThatCompletesALineEndInAFileIsNoKey) {
  const ProgramResult result =
      Program{}.with_time_limit(milliseconds(5000)).run_with_file_then_key("3\r\n2\r", "\nq");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.unread_input, "q");
}

TEST(WaysOut, AFileSizeLimitFailsTheScreenshotNotTheRun) {
  ScratchDirectory directory{"size_limit"};
  const std::string screenshot = directory.file("shot.png");
  const ProgramResult result =
      Program{{"HYPOTROCHOID_SCREENSHOT=" + screenshot}}.with_file_size_limit(1).run_with_pipe(
          "3\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error,
            "hypotrochoid: cannot write screenshot " + screenshot + ": File too large\n");
  EXPECT_TRUE(directory.names().empty()) << "a partial screenshot was left";
}

// What the program's standard descriptors are, as the system shows them, while it runs.
std::string descriptor_target(pid_t pid, int fd) {
  std::error_code failure;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), failure)
      .string();
}

pid_t spawn_program(posix_spawn_file_actions_t& actions) {
  const char* environment[] = {"HYPOTROCHOID_DISPLAY=none", nullptr};
  char* argv[] = {const_cast<char*>(HYPOTROCHOID_BINARY), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, HYPOTROCHOID_BINARY, &actions, nullptr, argv,
                        const_cast<char**>(environment)),
            0);
  return pid;
}

// Waits until the program has opened what it will; -1 when it ended first.
bool wait_until_descriptors_open(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    if (!descriptor_target(pid, 0).empty() && !descriptor_target(pid, 1).empty() &&
        !descriptor_target(pid, 2).empty()) {
      std::this_thread::sleep_for(milliseconds(20));
      return true;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

TEST(WaysOut, ClosedOutputAndErrorAreOpenedOnTheNullDevice) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);  // nothing comes: the program waits for its first reply
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, 1);
  posix_spawn_file_actions_addclose(&actions, 2);
  const pid_t pid = spawn_program(actions);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  EXPECT_TRUE(wait_until_descriptors_open(pid));
  EXPECT_EQ(descriptor_target(pid, 1), "/dev/null");
  EXPECT_EQ(descriptor_target(pid, 2), "/dev/null");
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(input[1]);
}

TEST(WaysOut, ClosedInputIsOpenedOnTheNullDevice) {
  // Standard output is a pipe that is full already: the program's last flush waits on it,
  // which gives time to look.
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (write(output[1], filler.data(), filler.size()) > 0) {
  }
  fcntl(output[1], F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_addclose(&actions, 2);
  const pid_t pid = spawn_program(actions);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  EXPECT_TRUE(wait_until_descriptors_open(pid));
  EXPECT_EQ(descriptor_target(pid, 0), "/dev/null");
  EXPECT_EQ(descriptor_target(pid, 2), "/dev/null");
  close(output[0]);  // the flush fails: its reader has gone
  int status = 0;
  waitpid(pid, &status, 0);
  // The input ended at once, as from a closed descriptor: the ratio stays 0, an invalid scale.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 129) << status;
}

struct LostOutputCase {
  const char* name;
  Output output;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) {
  *os << c.name;
}

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

// Output that cannot be written is lost, as it was on the PC; the run itself is unchanged.
TEST_P(LostOutput, ANormalRunStillEndsOnItsKeyWithZero) {
  const ProgramResult result =
      Program{}.with_output(GetParam().output).run_with_pipe("3\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.unread_input, "k");
}

TEST_P(LostOutput, AFaultStillReportsOnStandardErrorWithItsStatus) {
  const ProgramResult result = Program{}.with_output(GetParam().output).run_with_file("3\n-2\n");
  EXPECT_EQ(result.status, 131);
  EXPECT_EQ(result.error,
            "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n");
}

TEST_P(LostOutput, NoModeStillEndsWithZero) {
  const ProgramResult result =
      Program{{"HYPOTROCHOID_ADAPTER=none"}}.with_output(GetParam().output).run_with_file("");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
}

INSTANTIATE_TEST_SUITE_P(Table, LostOutput,
                         testing::Values(LostOutputCase{"Closed", Output::closed},
                                         LostOutputCase{"BrokenPipe", Output::broken_pipe},
                                         LostOutputCase{"FullDevice", Output::full_device}),
                         [](const testing::TestParamInfo<LostOutputCase>& info) {
                           return std::string{info.param.name};
                         });

TEST(WaysOut, ClosedStandardInputReadsAsTheEndOfInput) {
  // Both reads give -1, the ratio stays 0, and the scale is an invalid operation.
  const ProgramResult result = Program{}.with_input_closed().run_with_file("");
  EXPECT_EQ(result.status, 129);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.error, "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n");
}

}  // namespace
