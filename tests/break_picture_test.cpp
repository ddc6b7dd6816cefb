// A break saves the picture as it stood however late the program gets to it: on a busy
// processor, or stopped and continued meanwhile. Only a run that is stuck on its way out ends
// without it, and then says so.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/settings.h"
#include "platform/services/graphics.h"
#include "platform/services/run_start.h"
#include "tests/file_bytes.h"
#include "tests/machine_fixture.h"
#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace {

using std::chrono::milliseconds;
using testing_support::Program;
using testing_support::ProgramResult;
using testing_support::ScratchDirectory;

constexpr std::uint32_t axes_colour = 0xAA0000;

// Busy loops on one processor, which the test and the program it starts share with them while
// it lives. Each loop ends by itself after a minute, should the test not end it.
class BusyProcessor {
 public:
  explicit BusyProcessor(int loops) {
    sched_getaffinity(0, sizeof previous_, &previous_);
    int chosen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &previous_)) {
        chosen = cpu;
      }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(chosen, &one);
    sched_setaffinity(0, sizeof one, &one);
    for (int i = 0; i < loops; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        alarm(60);
        std::atomic<unsigned long> spins{0};
        for (;;) {
          spins.fetch_add(1, std::memory_order_relaxed);
        }
      }
      loops_.push_back(pid);
    }
  }
  ~BusyProcessor() {
    for (const pid_t pid : loops_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    sched_setaffinity(0, sizeof previous_, &previous_);
  }
  BusyProcessor(const BusyProcessor&) = delete;
  BusyProcessor& operator=(const BusyProcessor&) = delete;

 private:
  cpu_set_t previous_{};
  std::vector<pid_t> loops_;
};

// A break that comes while the clear's screenshot is written saves the questions, as they
// stood; the breaks here come once the plot has had a moment.
constexpr milliseconds plot_under_way{100};

// The screenshot holds the plot (its vertical axis, where later batches may have drawn over a
// few of its pixels), not the questions the clear's screenshot held.
void expect_the_plot(const std::string& screenshot, int run) {
  const testing_support::Picture picture = testing_support::read_png(screenshot);
  ASSERT_EQ(picture.width, 640) << "run " << run;
  int axis_pixels = 0;
  for (int y = 0; y < picture.height; ++y) {
    axis_pixels += picture.at(319, y) == axes_colour;
  }
  EXPECT_GT(axis_pixels, picture.height / 2)
      << "run " << run << ": the break's picture was not saved";
}

TEST(BreakPicture, IsSavedOnABusyProcessor) {
  ScratchDirectory directory{"busy_break"};
  const std::string screenshot = directory.file("shot.png");
  const BusyProcessor busy{10};
  for (int run = 0; run < 20; ++run) {
    const ProgramResult result = Program{}
                                     .once_plotting(screenshot)
                                     .with_pause_before_signal(0, plot_under_way)
                                     .with_time_limit(milliseconds(30'000))
                                     .run_with_pipe_then_signal("3\n2\n", SIGTERM);
    EXPECT_EQ(result.status, 128 + SIGTERM) << "run " << run;
    EXPECT_EQ(result.error, "") << "run " << run;
    expect_the_plot(screenshot, run);
    std::remove(screenshot.c_str());
  }
}

TEST(BreakPicture, IsSavedWhenTheProgramIsStoppedAndContinuedOnItsWayOut) {
  ScratchDirectory directory{"stopped_break"};
  const std::string screenshot = directory.file("shot.png");
  for (int run = 0; run < 10; ++run) {
    const ProgramResult result =
        Program{}
            .once_plotting(screenshot)
            .with_pause_before_signal(0, plot_under_way)
            // Stopped while the break's picture is being written, for longer than a deadline
            // measured on the clock would allow.
            .with_pause_before_signal(1, milliseconds(1))
            .with_pause_before_signal(2, milliseconds(200))
            .run_with_pipe_then_signals("3\n2\n", {SIGTERM, SIGSTOP, SIGCONT});
    EXPECT_EQ(result.status, 128 + SIGTERM) << "run " << run;
    EXPECT_EQ(result.error, "") << "run " << run;
    expect_the_plot(screenshot, run);
    EXPECT_EQ(directory.names(), std::set<std::string>{"shot.png"}) << "run " << run;
    std::remove(screenshot.c_str());
  }
}

// A run whose flow never gets to its break (held up somewhere, here on purpose: waiting on
// what never comes, or spinning) is ended by the watch, with one line, no picture and no
// temporary file.
class StuckRun : public testing::TestWithParam<bool> {};

TEST_P(StuckRun, EndsWithALineThatSaysThePictureWasNotSaved) {
  const bool spinning = GetParam();
  ScratchDirectory directory{spinning ? "spinning_break" : "waiting_break"};
  const std::string screenshot = directory.file("shot.png");
  const int error = testing_support::memory_file("error");
  const pid_t pid = fork();
  if (pid == 0) {
    host::Settings settings;
    settings.screenshot = screenshot;
    runtime::start_run(settings, host::open_none_display(), {STDIN_FILENO, STDOUT_FILENO, error});
    pc::_setvideomode(18);
    // Should the watch not end it, this does, with another status.
    std::signal(SIGALRM, SIG_DFL);
    alarm(30);
    raise(SIGTERM);
    // No service call, no progress.
    std::atomic<unsigned long> spins{0};
    for (;;) {
      spins.fetch_add(1, std::memory_order_relaxed);
      if (!spinning) {
        pause();
      }
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(testing_support::read_whole(error),
            "hypotrochoid: cannot write screenshot " + screenshot +
                ": the program was stuck on its way out after a break\n");
  EXPECT_TRUE(directory.names().empty()) << "a screenshot or a temporary file was left";
  close(error);
}

INSTANTIATE_TEST_SUITE_P(WaitingOrSpinning, StuckRun, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string{info.param ? "Spinning" : "Waiting"};
                         });

}  // namespace
