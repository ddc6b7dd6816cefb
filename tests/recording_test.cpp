// The recording as a user gets it from the built program: a moving picture whose frames are the
// screenshots the same replies give at each frame's batch count, on every adapter, whose last
// frame is the run's screenshot, and that follows the screenshot's rules for its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/gif_reader.h"
#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace {

using testing_support::Animation;
using testing_support::Picture;
using testing_support::Program;
using testing_support::ProgramResult;
using testing_support::ScratchDirectory;

// Frames before the plot's own: the mode set, each question awaited, the screen about to be
// cleared for the axes.
constexpr std::size_t frames_before_plot = 4;

struct AdapterCase {
  const char* adapter;
  int width;
  int height;
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
  *os << "adapter " << c.adapter;
}

class RecordedFrames : public testing::TestWithParam<AdapterCase> {};

Picture screenshot_after(const AdapterCase& c, int batches, const ScratchDirectory& scratch) {
  const std::string shot = scratch.file("after_" + std::to_string(batches) + ".png");
  const ProgramResult result = Program{
      {std::string{"HYPOTROCHOID_ADAPTER="} + c.adapter,
       "HYPOTROCHOID_KEY_AFTER=" + std::to_string(batches),
       "HYPOTROCHOID_SCREENSHOT=" +
           shot}}.run_with_file("6.333\n33\n");
  EXPECT_EQ(result.status, 0) << result.error;
  return testing_support::read_png(shot);
}

TEST_P(RecordedFrames, AreTheScreenshotsAtTheirBatchCounts) {
  const AdapterCase& c = GetParam();
  const ScratchDirectory scratch{std::string{"recorded_frames_"} + c.adapter};
  const std::string recording = scratch.file("rosette.gif");
  const std::string shot = scratch.file("rosette.png");
  constexpr int step = 40;
  constexpr int batches = 3 * step + 7;  // the key comes between two frames
  const ProgramResult result = Program{
      {std::string{"HYPOTROCHOID_ADAPTER="} + c.adapter,
       "HYPOTROCHOID_KEY_AFTER=" + std::to_string(batches),
       "HYPOTROCHOID_RECORD_STEP=" + std::to_string(step), "HYPOTROCHOID_RECORD=" + recording,
       "HYPOTROCHOID_SCREENSHOT=" +
           shot}}.run_with_file("6.333\n33\n");
  ASSERT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  const Animation animation = testing_support::read_gif(recording);
  ASSERT_EQ(animation.error, "");
  EXPECT_TRUE(animation.loops);
  // The plot's frames at 0, 40, 80 and 120 batches, then the picture as the key left it.
  ASSERT_EQ(animation.frames.size(), frames_before_plot + 4 + 1);
  for (const Picture& frame : animation.frames) {
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
  }
  for (int k = 0; k < 4; ++k) {
    const Picture expected = screenshot_after(c, k * step, scratch);
    EXPECT_EQ(animation.frames[frames_before_plot + k].rgb, expected.rgb)
        << "the frame at " << k * step << " batches";
  }
  EXPECT_EQ(animation.frames.back().rgb, testing_support::read_png(shot).rgb)
      << "the last frame is the run's screenshot";
  EXPECT_EQ(animation.frames.back().rgb, screenshot_after(c, batches, scratch).rgb);
  // The first frame is the empty screen of a mode just set.
  const std::vector<std::uint32_t> black(static_cast<std::size_t>(c.width) * c.height, 0);
  EXPECT_EQ(animation.frames.front().rgb, black);
  EXPECT_EQ(scratch.names().count("rosette.gif"), 1U);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedFrames,
                         testing::Values(AdapterCase{"vga", 640, 480}, AdapterCase{"ega", 640, 350},
                                         AdapterCase{"ega64", 640, 350},
                                         AdapterCase{"cga", 320, 200}),
                         [](const testing::TestParamInfo<AdapterCase>& info) {
                           return std::string{info.param.adapter};
                         });

TEST(Recording, PlaysAtThePlotsPaceOrFasterByTheFactorGiven) {
  const ScratchDirectory scratch{"recording_pace"};
  struct Row {
    const char* name;
    const char* speed;
    const char* speedup;
    const char* step;  // empty: left to the recording, a frame a tenth of a second as played
    int batches;       // a frame's batches
    int centiseconds;  // what a frame stands
  };
  // At 1200 dots a second a batch is a sixtieth of a second; flat out is played at that pace.
  for (const Row row :
       {Row{"default", "1200", "1", "", 6, 10}, Row{"faster", "1200", "6", "", 36, 10},
        Row{"slower", "600", "1", "", 3, 10}, Row{"flat_out", "max", "1", "", 6, 10},
        Row{"stepped", "600", "1", "6", 6, 20}, Row{"stepped_faster", "1200", "2", "24", 24, 20}}) {
    const std::string recording = scratch.file(std::string{row.name} + ".gif");
    std::vector<std::string> settings{"HYPOTROCHOID_KEY_AFTER=" + std::to_string(row.batches * 3),
                                      std::string{"HYPOTROCHOID_SPEED="} + row.speed,
                                      std::string{"HYPOTROCHOID_RECORD_SPEEDUP="} + row.speedup,
                                      "HYPOTROCHOID_RECORD=" + recording};
    if (*row.step != '\0') {
      settings.push_back(std::string{"HYPOTROCHOID_RECORD_STEP="} + row.step);
    }
    const ProgramResult result = Program{settings}.run_with_file("6.333\n33\n");
    ASSERT_EQ(result.status, 0) << result.error;
    const Animation animation = testing_support::read_gif(recording);
    // The frames at 0, 1 and 2 steps, then the picture as the key left it at 3.
    ASSERT_EQ(animation.frames.size(), frames_before_plot + 3 + 1) << row.name;
    for (std::size_t k = frames_before_plot; k < frames_before_plot + 3; ++k) {
      EXPECT_EQ(animation.delays[k], row.centiseconds) << row.name << ", frame " << k;
    }
    for (std::size_t k = 0; k < frames_before_plot; ++k) {
      EXPECT_EQ(animation.delays[k], 100) << "a moment held: " << row.name << ", frame " << k;
    }
    EXPECT_EQ(animation.delays.back(), 300) << "the last frame stands before the loop";
  }
}

TEST(Recording, AFaultEndsItWithThePictureAndItsReport) {
  const ScratchDirectory scratch{"recording_fault"};
  const std::string recording = scratch.file("fault.gif");
  const std::string shot = scratch.file("fault.png");
  const ProgramResult result =
      Program{{"HYPOTROCHOID_RECORD=" + recording, "HYPOTROCHOID_SCREENSHOT=" + shot}}
          .run_with_file("3\n-2\n");
  EXPECT_EQ(result.status, 131);
  const Animation animation = testing_support::read_gif(recording);
  ASSERT_EQ(animation.error, "");
  ASSERT_FALSE(animation.frames.empty());
  EXPECT_EQ(animation.frames.back().rgb, testing_support::read_png(shot).rgb);
}

TEST(Recording, ABreakEndsItWithThePictureAsItStood) {
  const ScratchDirectory scratch{"recording_break"};
  const std::string recording = scratch.file("break.gif");
  const std::string shot = scratch.file("break.png");
  const ProgramResult result =
      Program{{"HYPOTROCHOID_RECORD=" + recording, "HYPOTROCHOID_SCREENSHOT=" + shot,
               "HYPOTROCHOID_SPEED=12000"}}
          .run_with_pipe_and_signal_after("6.333\n33\n", std::chrono::milliseconds(300), SIGINT);
  EXPECT_EQ(result.status, 128 + SIGINT);
  const Animation animation = testing_support::read_gif(recording);
  ASSERT_EQ(animation.error, "");
  ASSERT_GT(animation.frames.size(), frames_before_plot);
  EXPECT_EQ(animation.frames.back().rgb, testing_support::read_png(shot).rgb);
  EXPECT_EQ(scratch.names(), (std::set<std::string>{"break.gif", "break.png"}))
      << "nothing half-written is left";
}

TEST(Recording, NoneWithoutAGraphicsMode) {
  const ScratchDirectory scratch{"recording_no_mode"};
  const std::string recording = scratch.file("none.gif");
  const ProgramResult result =
      Program{{"HYPOTROCHOID_ADAPTER=none", "HYPOTROCHOID_RECORD=" + recording}}.run_with_file(
          "3\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Mode not supported\r\n");
  EXPECT_TRUE(scratch.names().empty());
}

// A name that cannot take the recording gets one line, and the run goes on as without it.
TEST(Recording, ANameThatCannotBeWrittenGetsOneLineAndTheRunGoesOn) {
  const ScratchDirectory scratch{"recording_refused"};
  const std::string folder = scratch.file("a_folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string missing = scratch.file("no_such_folder/plot.gif");
  for (const std::string& name : {folder, missing}) {
    const ProgramResult result =
        Program{{"HYPOTROCHOID_KEY_AFTER=30", "HYPOTROCHOID_RECORD=" + name}}.run_with_file(
            "3\n2\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error.rfind("hypotrochoid: cannot write recording " + name + ": ", 0), 0U)
        << result.error;
    EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 1) << result.error;
  }
  EXPECT_EQ(scratch.names(), (std::set<std::string>{"a_folder"}));
}

}  // namespace
