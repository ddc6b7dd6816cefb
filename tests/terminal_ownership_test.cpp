// The terminal's ownership made alone, on a pseudo-terminal of the test's own: the program's,
// away while it is stopped, or given back for good; and the lines the normal screen is owed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system/lines_after_picture.h"
#include "platform/system/terminal.h"
#include "tests/file_bytes.h"
#include "tests/machine_fixture.h"
#include "tests/pseudo_terminal.h"

namespace {

// Switches to the alternate screen, then hides the cursor.
constexpr std::string_view entry = "\x1b[?1049h\x1b[?25l";
// The leading CAN byte ends a control sequence that was cut off halfway, so that what follows is
// not taken as part of it. Then colours are reset, the cursor is shown and the normal screen comes
// back.
constexpr std::string_view leave = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";

// A terminal taken in the key test's modes with the picture up.
class TerminalOwnership : public testing::Test {
 protected:
  // Reading the entry sequence here also uses it up, so each test sees only what its own steps
  // write. The checks are EXPECT because ASSERT cannot be used in a constructor.
  TerminalOwnership() {
    terminal_.take(pty_.slave(), pty_.slave());
    terminal_.key_mode();
    terminal_.enter_alternate_screen();
    EXPECT_EQ(pty_.written_settled(), entry);
    EXPECT_FALSE(pty_.line_mode());
  }

  // Declared before the terminal so that it is destroyed after it: the descriptors the terminal
  // was given belong to the pseudo-terminal.
  testing_support::PseudoTerminal pty_;
  host::Terminal terminal_;
};

// The frame written while away is reported as taken but never appears, not even on return, where
// only the entry sequence is written. The redraw request makes up for it, and reading the request
// clears it.
TEST_F(TerminalOwnership, AwayItIsAsFoundUntilTakenBackWithTheModesAskedMeanwhile) {
  terminal_.suspend();
  EXPECT_TRUE(terminal_.away());
  EXPECT_FALSE(terminal_.on_alternate_screen());
  EXPECT_EQ(pty_.written_settled(), leave);
  EXPECT_TRUE(pty_.line_mode());
  // Asked for while away: recorded, not applied.
  terminal_.waiting_key_mode();
  EXPECT_TRUE(pty_.line_mode());
  EXPECT_TRUE(terminal_.write_to_alternate_screen("frame"));
  EXPECT_EQ(pty_.written_settled(), "");

  EXPECT_TRUE(terminal_.take_back());
  EXPECT_FALSE(terminal_.away());
  EXPECT_TRUE(terminal_.on_alternate_screen());
  EXPECT_FALSE(pty_.line_mode());
  EXPECT_EQ(pty_.written_settled(), entry);
  EXPECT_TRUE(terminal_.take_redraw_request());
  EXPECT_FALSE(terminal_.take_redraw_request());
}

// The resume frame brings its own entry sequence and is written in place of the plain one, so the
// sequence appears once and not twice.
TEST_F(TerminalOwnership, AfterCtrlZAtALineReadTheWholePictureComesBack) {
  terminal_.line_mode();
  terminal_.set_resume_frame(std::string{entry} + "the picture");
  terminal_.suspend();
  EXPECT_EQ(pty_.written_settled(), leave);
  EXPECT_TRUE(terminal_.take_back());
  EXPECT_EQ(pty_.written_settled(), std::string{entry} + "the picture");
}

// Giving back is final: later mode changes, suspending and entering the picture again have no
// effect. It does not count as being away, so there is nothing to take back, and restoring writes
// no second leave sequence.
TEST_F(TerminalOwnership, GivenBackItIsAsFoundForGood) {
  terminal_.give_back();
  EXPECT_EQ(pty_.written_settled(), leave);
  EXPECT_TRUE(pty_.line_mode());
  EXPECT_FALSE(terminal_.take_back());
  EXPECT_FALSE(terminal_.away());
  EXPECT_FALSE(terminal_.on_alternate_screen());
  // Nothing the program does changes it any more.
  terminal_.key_mode();
  terminal_.suspend();
  terminal_.leave_alternate_screen();
  terminal_.enter_alternate_screen();
  EXPECT_FALSE(terminal_.take_back());
  EXPECT_TRUE(pty_.line_mode());
  EXPECT_EQ(pty_.written_settled(), "");
  terminal_.restore();
  EXPECT_TRUE(pty_.line_mode());
  EXPECT_EQ(pty_.written_settled(), "");
}

// Only a repeated give_back writes the sequence again; restore after it does not, as the test
// above shows.
TEST_F(TerminalOwnership, GivenBackAgainItTriesTheNormalScreenAgain) {
  terminal_.give_back();
  EXPECT_EQ(pty_.written_settled(), leave);
  terminal_.give_back();
  EXPECT_EQ(pty_.written_settled(), leave) << "what a paused terminal did not take is tried again";
}

// Suspending has already written the leave sequence, so neither giving back, even twice, nor
// restoring may write it again.
TEST_F(TerminalOwnership, GivenBackWhileAwayItIsLeftToTheShell) {
  terminal_.suspend();
  EXPECT_EQ(pty_.written_settled(), leave);
  terminal_.give_back();
  terminal_.give_back();
  EXPECT_FALSE(terminal_.take_back());
  terminal_.restore();
  EXPECT_EQ(pty_.written_settled(), "") << "the shell's screen is another job's";
  EXPECT_TRUE(pty_.line_mode());
}

TEST_F(TerminalOwnership, RestoredItIsAsFound) {
  terminal_.restore();
  EXPECT_EQ(pty_.written_settled(), leave);
  EXPECT_TRUE(pty_.line_mode());
}

// Suspending also leaves the alternate screen, yet the held lines stay held. They go out in their
// order once the program itself leaves the picture, and from then on a line is written directly.
TEST_F(TerminalOwnership, TheHostsLinesWaitForTheNormalScreen) {
  const int error = testing_support::memory_file("error");
  terminal_.write_line_after_picture(error, "first\n");
  terminal_.suspend();
  terminal_.write_line_after_picture(error, "second\n");
  EXPECT_EQ(testing_support::read_whole(error), "") << "lost with the picture";
  EXPECT_TRUE(terminal_.take_back());
  terminal_.leave_alternate_screen();
  EXPECT_EQ(testing_support::read_whole(error), "first\nsecond\n");
  terminal_.write_line_after_picture(error, "third\n");
  EXPECT_EQ(testing_support::read_whole(error), "first\nsecond\nthird\n");
  close(error);
}

// A line held before the give-back is not released by it, so the later line comes out first.
TEST_F(TerminalOwnership, GivenBackTheHostsLinesGoOutAtOnceAndTheHeldOnesOnRestoring) {
  const int error = testing_support::memory_file("error");
  terminal_.write_line_after_picture(error, "held\n");
  terminal_.give_back();
  terminal_.write_line_after_picture(error, "at once\n");
  EXPECT_EQ(testing_support::read_whole(error), "at once\n");
  terminal_.restore();
  EXPECT_EQ(testing_support::read_whole(error), "at once\nheld\n");
  close(error);
}

// What standard error showed only in the picture: the last screenful of it, less the prompt's
// row, after the host's lines.
TEST(LinesAfterPicture, TheHostsLinesThenTheLastScreenfulOfStandardError) {
  // With three rows, one of them the prompt's, two lines are left to show. The two pieces join to
  // "one", "two", "three", "four", of which the last two are kept, and the missing line end after
  // "four" is not added.
  testing_support::PseudoTerminal pty;
  winsize size{};
  size.ws_row = 3;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
  const int host_error = testing_support::memory_file("host");
  host::LinesAfterPicture lines;
  lines.hold(host_error, "host line\n");
  lines.keep_shown_only_in_picture(pty.slave(), "one\ntwo\n");
  lines.keep_shown_only_in_picture(pty.slave(), "three\nfour");
  lines.write_owed();
  EXPECT_EQ(testing_support::read_whole(host_error), "host line\n");
  EXPECT_EQ(pty.written_settled(), "three\r\nfour");  // the terminal adds the carriage return
  lines.write_owed();
  EXPECT_EQ(pty.written_settled(), "") << "written once";
  EXPECT_EQ(testing_support::read_whole(host_error), "host line\n");
  close(host_error);
}

// Both kinds are dropped, the host's held line and the text shown only in the picture, so the next
// run does not print what the last one owed.
TEST(LinesAfterPicture, AreForgottenByANewRun) {
  const int error = testing_support::memory_file("error");
  host::LinesAfterPicture lines;
  lines.hold(error, "last run's\n");
  lines.keep_shown_only_in_picture(error, "last run's report\n");
  lines.clear();
  lines.write_owed();
  EXPECT_EQ(testing_support::read_whole(error), "");
  close(error);
}

}  // namespace
