// The machine's parts made alone, each handed a fake of what it works with: the graphics adapter
// sets modes only a display can show and tells the display; the screenshots report a file that
// cannot be written once a run. And the machine powered on with a display that says what it
// shows: only one that shows the picture gets the visible pace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"
#include "platform/machine/graphics_adapter.h"
#include "platform/machine/host_lines.h"
#include "platform/machine/monitor.h"
#include "platform/machine/screenshot_taker.h"
#include "platform/screen/screen.h"
#include "platform/system/terminal.h"
#include "tests/file_bytes.h"
#include "tests/machine_fixture.h"
#include "tests/scratch_directory.h"

namespace {

// A display that counts the mode changes it is told of, and the size it was shown.
class CountingDisplay final : public host::Display {
 public:
  explicit CountingDisplay(int& mode_changes) : mode_changes_(mode_changes) {}
  void mode_changed(const host::Screen& /*screen*/) override { ++mode_changes_; }
  void drawing(const host::Screen& /*screen*/) override {}
  void line_awaited(const host::Screen& /*screen*/, bool /*typed_here*/) override {}
  void holding(const host::Screen& /*screen*/) override {}

 private:
  int& mode_changes_;
};

struct ModeCase {
  const char* name;
  host::Adapter adapter;
  bool display;
  std::int16_t mode;
  bool accepted;
  int width;  // once accepted
  int height;
};

class AdapterModes : public testing::TestWithParam<ModeCase> {};

TEST_P(AdapterModes, AreSetOnlyWhereTheAdapterHasThemAndADisplayShowsThem) {
  const ModeCase& c = GetParam();
  auto screen = std::make_unique<host::Screen>();
  screen->set_text_mode();
  int mode_changes = 0;
  host::Monitor monitor{
      *screen, c.display ? std::make_unique<CountingDisplay>(mode_changes) : nullptr, true};
  host::GraphicsAdapter adapter{host::describe(c.adapter), *screen, monitor};

  const host::AdapterMode* set = adapter.set_mode(c.mode);
  EXPECT_EQ(set != nullptr, c.accepted);
  EXPECT_EQ(screen->graphics(), c.accepted);
  EXPECT_EQ(adapter.current_mode(), set);
  EXPECT_EQ(mode_changes, c.accepted ? 1 : 0);  // a refused mode changes nothing, shows nothing
  if (c.accepted) {
    EXPECT_EQ(screen->width(), c.width);
    EXPECT_EQ(screen->height(), c.height);
    adapter.restore_start_up_mode();
    EXPECT_FALSE(screen->graphics());
    EXPECT_EQ(adapter.current_mode(), nullptr);
    EXPECT_EQ(mode_changes, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdapterModes,
    testing::Values(ModeCase{"vga_18", host::Adapter::vga, true, 18, true, 640, 480},
                    ModeCase{"ega_14", host::Adapter::ega, true, 14, true, 640, 200},
                    ModeCase{"cga_4", host::Adapter::cga, true, 4, true, 320, 200},
                    ModeCase{"cga_has_no_18", host::Adapter::cga, true, 18, false, 0, 0},
                    ModeCase{"no_adapter", host::Adapter::none, true, 4, false, 0, 0},
                    ModeCase{"no_display", host::Adapter::vga, false, 18, false, 0, 0}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string{info.param.name}; });

TEST(Screenshots, AFileThatCannotBeWrittenIsReportedOnceARun) {
  const testing_support::ScratchDirectory scratch{"screenshots_once"};
  const std::string directory = scratch.path().string();
  auto screen = std::make_unique<host::Screen>();
  screen->set_text_mode();
  host::Terminal terminal;
  const int error = testing_support::memory_file("error");
  host::HostLines lines{terminal, error, false};
  // A directory is never replaced.
  host::ScreenshotTaker screenshots{*screen, directory, lines};

  screenshots.take();
  EXPECT_EQ(testing_support::read_whole(error), "") << "nothing is written in the text mode";
  const host::AdapterDescription& vga = host::describe(host::Adapter::vga);
  screen->set_graphics_mode(host::find_mode(vga, 18)->screen);
  screenshots.take();
  screenshots.take();
  const std::string said = testing_support::read_whole(error);
  EXPECT_EQ(said.rfind("hypotrochoid: cannot write screenshot " + directory + ": ", 0), 0U) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  close(error);
}

// A display that says it shows what it is told to.
class ShowingDisplay final : public host::Display {
 public:
  explicit ShowingDisplay(host::Shows shows) : shows_(shows) {}
  void mode_changed(const host::Screen& /*screen*/) override {}
  void drawing(const host::Screen& /*screen*/) override {}
  void line_awaited(const host::Screen& /*screen*/, bool /*typed_here*/) override {}
  void holding(const host::Screen& /*screen*/) override {}
  host::Shows shows() const override { return shows_; }

 private:
  host::Shows shows_;
};

struct ShowsCase {
  const char* name;
  host::Shows shows;
  bool picture_shown;
};

class DisplayShows : public testing::TestWithParam<ShowsCase> {};

TEST_P(DisplayShows, DecidesWhetherThePlotIsPacedForTheEye) {
  const int error = testing_support::memory_file("error");
  runtime::start_run({}, std::make_unique<ShowingDisplay>(GetParam().shows),
                     {STDIN_FILENO, error, error});
  EXPECT_EQ(host::machine().monitor().shows_picture(), GetParam().picture_shown);
  EXPECT_EQ(host::machine().pace().limited(), GetParam().picture_shown);
  close(error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayShows,
    testing::Values(ShowsCase{"nothing", host::Shows::nothing, false},
                    ShowsCase{"picture", host::Shows::picture, true},
                    ShowsCase{"picture_on_terminal", host::Shows::picture_on_terminal, true}),
    [](const testing::TestParamInfo<ShowsCase>& info) { return std::string{info.param.name}; });

}  // namespace
