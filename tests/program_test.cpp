// The built program, end to end: what it writes on standard output and standard error, byte for
// byte, its exit status, the key it leaves unread, and its screenshots.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/usage.h"
#include "tests/png_reader.h"
#include "tests/program_runner.h"
#include "tests/scratch_directory.h"

namespace {

using testing_support::Program;
using testing_support::ProgramResult;

// What a run writes once both replies have been asked for. Nothing follows the second prompt,
// because the replies are not echoed and the plot goes to the screen. Tests compare output with
// this byte for byte, so it has to change together with the program's prompts, down to the CR LF
// between them.
const std::string both_prompts = "Circle ratio (>=1: \r\nPen position (>1): ";

// The whole of a file the test had a shell write, which is then removed.
std::string take_file(const std::string& path) {
  std::ifstream file{path, std::ios::binary};
  std::string content{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
  // Not fatal: a file that could not be opened gives an empty string, and this names the path
  // before the caller's own comparison fails.
  EXPECT_TRUE(file.is_open()) << path;
  std::remove(path.c_str());
  return content;
}
// All that appears when the first reply itself faults: 1e39 overflows before the CR LF and the
// second prompt are written.
const std::string first_prompt = "Circle ratio (>=1: ";
// Expected on standard error when the replies come from a source that has ended and no scripted
// key is set. A pipe whose writing end is still open does not bring it, nor does
// HYPOTROCHOID_KEY_AFTER.
const std::string no_key_notice =
    "hypotrochoid: no key can come to stop the plot: end it with a signal (Ctrl+C), or set "
    "HYPOTROCHOID_KEY_AFTER\n";

// Takes the last two digits of the error number as text, so "03" gives "M6103". The exit status
// that goes with a report is 128 plus that number: 129 for "01", 131 for "03", 132 for "04".
std::string fault_report(const char* number, const char* text) {
  return std::string{"\r\nrun-time error M61"} + number +
         ": MATH\r\n- floating-point error: " + text + "\r\n";
}

// The process number keeps test processes that run side by side apart. Within one process the same
// name gives the same path, so tests that make such a file also remove it.
std::string temporary_path(const char* name) {
  return testing::TempDir() + "hypotrochoid_" + std::to_string(getpid()) + "_" + name;
}

TEST(Program, ANormalRunThroughAPipeEndsOnTheKeyAndLeavesItUnread) {
  // run_with_pipe holds the key back until the pipe is empty, then drains what is left after the
  // run. Finding "k" there shows that the key test notices a key without consuming it.
  const ProgramResult result = Program{}.run_with_pipe("3\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.unread_input, "k");
}

// Read to its end, the file holds no key, and the program says so; a key added to it later ends
// the plot all the same.
TEST(Program, ANormalRunFromAFileEndsOnAKeyAddedAfterTheReplies) {
  // The key is held until the notice is on standard error. Added earlier, it could reach the file
  // before the program finds the end, and the expected notice would depend on timing. Appending
  // leaves the shared offset where the program stopped, so the rest of the file is just "q".
  const ProgramResult result =
      Program{}.once_said(no_key_notice).run_with_file_then_key("3\n2\n", "q");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.error, no_key_notice);
  EXPECT_EQ(result.unread_input, "q");
}

TEST(Program, CommandLineArgumentsChangeNothing) {
  // These replies fault with a division by zero, so the run ends by itself; run_with_file never
  // sends a key.
  const ProgramResult plain = Program{}.run_with_file("3\n-2\n");
  const ProgramResult with_arguments =
      Program{}.with_arguments({"-h", "--help", "7", "*"}).run_with_file("3\n-2\n");
  EXPECT_EQ(with_arguments.status, plain.status);
  EXPECT_EQ(with_arguments.output, plain.output);
  EXPECT_EQ(with_arguments.error, plain.error);
}

TEST(Program, WithoutAGraphicsModeItSaysSoAndEndsWithZero) {
  const std::string screenshot = temporary_path("no_mode.png");
  const ProgramResult result =
      Program{{"HYPOTROCHOID_ADAPTER=none", "HYPOTROCHOID_SCREENSHOT=" + screenshot}}.run_with_file(
          "3\n2\n");
  EXPECT_EQ(result.status, 0);
  // No prompt appears: the run ends before it asks for anything, so the replies play no part.
  EXPECT_EQ(result.output, "Mode not supported\r\n");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(access(screenshot.c_str(), F_OK), -1) << "no screenshot without a graphics mode";
}

struct FaultCase {
  const char* name;
  const char* replies;
  std::string output;
  std::string error;
  // An exit status of 129 and a death by signal 1 both show as 129 in ProgramResult. The expected
  // report in `error` is what tells a reported fault from a signal.
  int status;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name << ": replies " << testing::PrintToString(std::string{c.replies});
}

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, EndTheRunWithTheReportAndTheStatus) {
  const FaultCase& c = GetParam();
  // A row whose replies did not fault would plot until the runner's time limit and come back with
  // status -1.
  const ProgramResult result = Program{}.run_with_file(c.replies);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.error, c.error);
}

// A single holds up to about 3.4e38, so 1e39 overflows on reading, while 1e400 is read as infinity
// and gets as far as the arithmetic. In the divide-by-0 rows ratio + pen - 1 is zero, as in 3 - 2
// - 1, or becomes zero when 1e-30 is lost beside 1. Ratio 0 with pen 1 gives zero there too, yet
// must report "invalid". The end-of-file mark stands in a literal of its own because "\x1a3" would
// read the 3 as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    testing::Values(FaultCase{"RatioTooLargeForASingle", "1e39\n2\n", first_prompt,
                              fault_report("04", "overflow"), 132},
                    FaultCase{"PenTooLargeForASingle", "3\n-1e300\n", both_prompts,
                              fault_report("04", "overflow"), 132},
                    FaultCase{"LargestDoubleReadsAsInfinity", "1.7976931348623157e308\n2\n",
                              both_prompts, fault_report("01", "invalid"), 129},
                    FaultCase{"BeyondTheLargestDoubleReadsAsInfinity", "1e400\n2\n", both_prompts,
                              fault_report("01", "invalid"), 129},
                    FaultCase{"ZeroRatio", "0\n2\n", both_prompts, fault_report("01", "invalid"),
                              129},
                    FaultCase{"ZeroRatioAndPenOfOne", "0\n1\n", both_prompts,
                              fault_report("01", "invalid"), 129},
                    FaultCase{"InfinitiesOfOppositeSign", "1e400\n-1e400\n", both_prompts,
                              fault_report("01", "invalid"), 129},
                    FaultCase{"ScaleDividesByZero", "3\n-2\n", both_prompts,
                              fault_report("03", "divide by 0"), 131},
                    FaultCase{"TinyPenRoundsAwayInTheScale", "1\n1e-30\n", both_prompts,
                              fault_report("03", "divide by 0"), 131},
                    FaultCase{"RadiusTooLargeForASingle", "1e37\n-1e37\n", both_prompts,
                              fault_report("04", "overflow"), 132},
                    // These two come after the first batch of dots, when the key test has found
                    // the replies' file read to its end.
                    FaultCase{"InfinitePenGivesZeroOverZero", "3\n1e400\n", both_prompts,
                              no_key_notice + fault_report("01", "invalid"), 129},
                    FaultCase{"CoordinateBeyondTwoToTheSixtyThird", "3\n1e19\n", both_prompts,
                              no_key_notice + fault_report("01", "invalid"), 129},
                    FaultCase{"NoNumberLeavesTheRatioAtZero", "what?\n", both_prompts,
                              fault_report("01", "invalid"), 129},
                    FaultCase{"NoInputAtAll", "", both_prompts, fault_report("01", "invalid"), 129},
                    FaultCase{"EndOfFileMarkEndsTheInput",
                              "\x1a"
                              "3\n2\n",
                              both_prompts, fault_report("01", "invalid"), 129}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string{info.param.name}; });

TEST(Program, ABufferedPromptFollowsTheReportWhenBothStreamsShareAFile) {
  // Standard error is unbuffered; standard output, a file here, waits in its buffer until
  // the program ends.
  const std::string path = temporary_path("shared_streams.txt");
  // The doubled backslashes leave the \n for the shell's printf to turn into line ends. "2>&1"
  // comes after the file redirection so that both streams share one open file and one offset, and
  // the file then shows the order of the writes. The pipeline's status is that of its last
  // command, the program.
  const std::string script = "printf '3\\n-2\\n' | HYPOTROCHOID_DISPLAY=none " +
                             std::string{HYPOTROCHOID_BINARY} + " >" + path + " 2>&1";
  const int status = std::system(script.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 131);
  const std::string content = take_file(path);
  EXPECT_EQ(content, fault_report("03", "divide by 0") + both_prompts);
}

// The replies from a source that has ended, nothing to read keys from (no terminal: `setsid`
// leaves the program none), nothing showing the picture: only a signal can end the run, here
// after a second.
struct EndedSourceCase {
  const char* name;
  // Has to hold the words PROGRAM and REPLIES, once each; the test puts the real command and path
  // in their place.
  const char* replies_in;  // how the shell hands the program its replies, in `replies`
  const char* display;     // HYPOTROCHOID_DISPLAY; empty: chosen by the program
};

void PrintTo(const EndedSourceCase& c, std::ostream* os) {
  *os << c.name << ": " << c.replies_in << ", display " << (*c.display != 0 ? c.display : "chosen");
}

class WhenNoKeyCanCome : public testing::TestWithParam<EndedSourceCase> {};

TEST_P(WhenNoKeyCanCome, ItSaysSoOnceAndThePlotGoesOn) {
  const EndedSourceCase& c = GetParam();
  const std::string replies = temporary_path("replies.txt");
  const std::string error = temporary_path("no_key.txt");
  { std::ofstream{replies} << "3\n2\n"; }
  // Both forms are arguments for `env`: an assignment sets the display, and "-u" removes one
  // inherited from the tester's environment, which would otherwise make the choice.
  const std::string display = *c.display != 0 ? std::string{"HYPOTROCHOID_DISPLAY="} + c.display
                                              : std::string{"-u HYPOTROCHOID_DISPLAY"};
  // `timeout` sends SIGTERM after one second. DISPLAY and WAYLAND_DISPLAY are removed so that no
  // desktop session can offer a window, and with it a source of keys.
  const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY " + display +
                              " setsid timeout -s TERM 1 " + HYPOTROCHOID_BINARY;
  std::string script = c.replies_in;
  // Each word is seven characters long and is replaced where it first occurs: "PROGRAM <REPLIES"
  // becomes the env command followed by "<" and the path. A row without one of the words would
  // make replace throw, since find then gives npos.
  script.replace(script.find("PROGRAM"), 7, program);
  script.replace(script.find("REPLIES"), 7, replies);
  // Added at the end, these redirections apply to the last command, which in every row is the
  // program, even after a pipe.
  script += " >/dev/null 2>" + error;
  const int status = std::system(script.c_str());
  std::remove(replies.c_str());
  // 124 is the status `timeout` itself gives when the time ran out. A program that ended sooner
  // would have its own status passed on.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << "ended by the signal";
  EXPECT_EQ(take_file(error), no_key_notice);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhenNoKeyCanCome,
    testing::Values(EndedSourceCase{"pipe_closed", "cat REPLIES | PROGRAM", "none"},
                    EndedSourceCase{"file_read_to_its_end", "PROGRAM <REPLIES", "none"},
                    EndedSourceCase{"file_read_to_its_end_display_chosen", "PROGRAM <REPLIES", ""}),
    [](const testing::TestParamInfo<EndedSourceCase>& info) {
      return std::string{info.param.name};
    });

TEST(Program, AnAngleBeyondTwoToTheThirtyFirstIsReportedAtEveryDotAndThePlotGoesOn) {
  const ProgramResult result = Program{}.run_with_pipe("1e9\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  // One dot asks for one cosine and one sine, so the whole of standard error must be this pair
  // repeated.
  const std::string pair = "cos: TLOSS error\r\nsin: TLOSS error\r\n";
  // How many dots are drawn before the key depends on the machine's speed, so only a lower bound
  // of ten is asked. The remainder check then makes sure that the last pair is complete.
  ASSERT_GE(result.error.size(), pair.size() * 10);
  ASSERT_EQ(result.error.size() % pair.size(), 0U);
  for (std::size_t i = 0; i < result.error.size(); i += pair.size()) {
    ASSERT_EQ(result.error.compare(i, pair.size(), pair), 0) << "at byte " << i;
  }
  EXPECT_EQ(result.unread_input, "k");
}

TEST(Program, AReplyCutByTheLengthLimitLeavesTheRestForTheNextRead) {
  // The ratio's 64 characters read as 1; the "e5" beyond them is no number for the pen
  // position, which stays 0, so the scale divides by zero. Read whole, 1.0...e5 would plot.
  const std::string ratio = "1." + std::string(62, '0');
  const ProgramResult result = Program{}.run_with_file(ratio + "e5\n");
  EXPECT_EQ(result.status, 131);
  EXPECT_EQ(result.error, fault_report("03", "divide by 0"));
}

struct AdapterCase {
  const char* adapter;
  int width;
  int height;
  std::uint32_t axes;  // colour of the axes, index 4 clamped to the mode's colours
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
  *os << "adapter " << c.adapter;
}

class Adapters : public testing::TestWithParam<AdapterCase> {};

TEST_P(Adapters, PlotInTheBestModeTheAdapterAccepts) {
  const AdapterCase& c = GetParam();
  const std::string screenshot = temporary_path(c.adapter) + ".png";
  // Five batches, however slowly the machine draws them.
  const ProgramResult result = Program{
      {std::string{"HYPOTROCHOID_ADAPTER="} + c.adapter, "HYPOTROCHOID_KEY_AFTER=5",
       "HYPOTROCHOID_SCREENSHOT=" +
           screenshot}}.run_with_file("3\n2\n");
  EXPECT_EQ(result.status, 0);
  const testing_support::Picture picture = testing_support::read_png(screenshot);
  std::remove(screenshot.c_str());
  ASSERT_EQ(picture.width, c.width);
  ASSERT_EQ(picture.height, c.height);
  // The centre is one less than half the size, in whole numbers: 640 by 480 gives (319, 239), 350
  // rows give 174, and 320 by 200 gives (159, 99).
  const int cx = c.width / 2 - 1;
  const int cy = c.height / 2 - 1;
  // The four points are the ends of the two axes, so this also checks that the lines reach every
  // edge of the picture.
  EXPECT_EQ(picture.at(cx, 0), c.axes);
  EXPECT_EQ(picture.at(cx, c.height - 1), c.axes);
  EXPECT_EQ(picture.at(0, cy), c.axes);
  EXPECT_EQ(picture.at(c.width - 1, cy), c.axes);
  int curve = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      // Counts lit pixels off both axes. The count stays below the 100 dots drawn when dots fall
      // on one another, on an axis or in colour 0, so the test asks only for more than 20.
      curve += x != cx && y != cy && picture.at(x, y) != 0;
    }
  }
  EXPECT_GT(curve, 20) << "the curve is on the picture";
}

// Colour index 4 is the dark red 0xAA0000 on vga and ega. On cga, with four colours, it is clamped
// to 3, which is white; ega64 is expected to show white as well.
INSTANTIATE_TEST_SUITE_P(Table, Adapters,
                         testing::Values(AdapterCase{"vga", 640, 480, 0xAA0000},
                                         AdapterCase{"ega", 640, 350, 0xAA0000},
                                         AdapterCase{"ega64", 640, 350, 0xFFFFFF},
                                         AdapterCase{"cga", 320, 200, 0xFFFFFF}),
                         [](const testing::TestParamInfo<AdapterCase>& info) {
                           return std::string{info.param.adapter};
                         });

TEST(Program, AFaultScreenshotKeepsThePictureWithTheReportDrawnOverIt) {
  const std::string screenshot = temporary_path("fault.png");
  // This fault comes after the axes and before the first dot, so the picture should hold the axes
  // and the report only.
  const ProgramResult result =
      Program{{"HYPOTROCHOID_SCREENSHOT=" + screenshot}}.run_with_file("3\n-2\n");
  EXPECT_EQ(result.status, 131);
  const testing_support::Picture picture = testing_support::read_png(screenshot);
  std::remove(screenshot.c_str());
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  EXPECT_EQ(picture.at(319, 479), 0xAA0000U) << "the axes were drawn before the fault";
  // The report starts on text row 1 (16 pixels a row): its ink is white.
  int ink = 0;
  // The report opens with CR LF and has two lines, which take text rows 1 and 2: pixels 16 to 47.
  // The columns stop at 200, well short of the vertical axis at 319, which is red and would not
  // count as white ink anyway.
  for (int y = 16; y < 48; ++y) {
    for (int x = 0; x < 200; ++x) {
      ink += picture.at(x, y) == 0xFFFFFF;
    }
  }
  EXPECT_GT(ink, 50);
}

TEST(Program, AnUnwritableScreenshotIsReportedOnceAndTheRunGoesOn) {
  // It fails when the screen is cleared for the plot and again when the program ends.
  const ProgramResult result =
      Program{{"HYPOTROCHOID_SCREENSHOT=/nonexistent-directory/picture.png"}}.run_with_pipe(
          "3\n2\n", "k");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.error,
            "hypotrochoid: cannot write screenshot /nonexistent-directory/picture.png: No such "
            "file or directory\n");
}

namespace fs = std::filesystem;

using testing_support::ScratchDirectory;

// The scripted key ends the run after ten batches and keeps the no-key notice away, though the
// replies come from a file. Standard error is therefore empty unless the screenshot fails, and
// callers compare it whole.
ProgramResult plot_with_screenshot(const std::string& screenshot) {
  return Program{{"HYPOTROCHOID_SCREENSHOT=" + screenshot, "HYPOTROCHOID_KEY_AFTER=10"}}
      .run_with_file("3\n2\n");
}

// An unreadable file gives a picture of size 0 by 0. The size has to be tested first, since at()
// does not check its range. The pixel is the top end of the vertical axis in the default mode.
bool is_plot_picture(const std::string& path) {
  const testing_support::Picture picture = testing_support::read_png(path);
  return picture.width == 640 && picture.height == 480 && picture.at(319, 0) == 0xAA0000;
}

// `why` is either the system's text for an error, such as "Permission denied", or the program's
// own words for a kind of file it refuses.
std::string line_refusing(const std::string& screenshot, const std::string& why) {
  return "hypotrochoid: cannot write screenshot " + screenshot + ": " + why + "\n";
}

struct RefusedCase {
  const char* name;
  // Makes the name in the directory; gives what must still be there afterwards.
  std::function<void(const std::string& path)> make;
  const char* why;
  // Looks at the kind of file after the run, which shows that the name was not replaced by a
  // picture.
  std::function<bool(const fs::path& path)> untouched;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedScreenshots : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedScreenshots, LeaveTheNameAsItWasAndSaySoOnce) {
  const RefusedCase& c = GetParam();
  ScratchDirectory directory{std::string{"refused_"} + c.name};
  const std::string screenshot = directory.file("shot.png");
  c.make(screenshot);
  // The screenshot is tried when the screen is cleared and again at the end, so the exact match of
  // standard error below proves that the second refusal is silent. Status 0 shows that a refused
  // screenshot does not fail the plot.
  const ProgramResult result = plot_with_screenshot(screenshot);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, both_prompts);
  EXPECT_EQ(result.error, line_refusing(screenshot, c.why));
  EXPECT_TRUE(c.untouched(screenshot));
  EXPECT_EQ(directory.names(), std::set<std::string>{"shot.png"}) << "a temporary file was left";
}

// The FIFO has no reader, so a plain blocking open for writing would wait for one, and the run
// would end at the time limit with status -1 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedScreenshots,
    testing::Values(
        RefusedCase{"Directory", [](const std::string& path) { fs::create_directory(path); },
                    "Is a directory", [](const fs::path& path) { return fs::is_directory(path); }},
        RefusedCase{"Fifo", [](const std::string& path) { mkfifo(path.c_str(), 0644); },
                    "a FIFO, not a regular file",
                    [](const fs::path& path) { return fs::is_fifo(path); }},
        RefusedCase{"Socket",
                    [](const std::string& path) {
                      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                      // Starting from zeros and copying at most one byte less than the field keeps
                      // the path terminated. The field is short, 108 bytes on Linux; a longer path
                      // would be cut, and the socket would appear under another name than the test
                      // expects.
                      sockaddr_un address{};
                      address.sun_family = AF_UNIX;
                      path.copy(address.sun_path, sizeof address.sun_path - 1);
                      // Binding is what makes the name in the directory, and it stays there after
                      // the descriptor is closed.
                      bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                      close(fd);
                    },
                    "a socket, not a regular file",
                    [](const fs::path& path) { return fs::is_socket(path); }},
        // The link is followed to the device, which is left alone, and so is the link.
        RefusedCase{"LinkToTheNullDevice",
                    [](const std::string& path) { fs::create_symlink("/dev/null", path); },
                    "a device, not a regular file",
                    [](const fs::path& path) {
                      // The device is checked as well as the link, because a superuser's run would
                      // be able to put a regular file in its place.
                      return fs::is_symlink(path) && fs::is_character_file("/dev/null");
                    }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string{info.param.name}; });

TEST(Screenshot, ReplacesARegularFileKeepingItsPermissions) {
  ScratchDirectory directory{"kept_permissions"};
  const std::string screenshot = directory.file("shot.png");
  std::ofstream{screenshot} << "an older picture";
  // Mode 0640 differs from the 0644 that a new file commonly gets, so permissions that were not
  // carried over would show.
  fs::permissions(screenshot,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const ProgramResult result = plot_with_screenshot(screenshot);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(is_plot_picture(screenshot));
  EXPECT_EQ(fs::status(screenshot).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(directory.names(), std::set<std::string>{"shot.png"});
}

// Whoever may not write the file does not get it replaced; whoever may (the superuser) does, and
// it stays read-only.
TEST(Screenshot, AReadOnlyFileIsReplacedOnlyByWhoMayWriteIt) {
  ScratchDirectory directory{"read_only"};
  const std::string screenshot = directory.file("shot.png");
  std::ofstream{screenshot} << "an older picture";
  fs::permissions(screenshot, fs::perms::owner_read | fs::perms::group_read);
  // Asks the system instead of comparing user numbers. It has to come after the mode is set to
  // 0440, as the answer then tells a superuser from an ordinary owner.
  const bool may_write = access(screenshot.c_str(), W_OK) == 0;
  const ProgramResult result = plot_with_screenshot(screenshot);
  EXPECT_EQ(result.status, 0);
  if (may_write) {
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(is_plot_picture(screenshot));
  } else {
    EXPECT_EQ(result.error, line_refusing(screenshot, "Permission denied"));
    std::ifstream file{screenshot};
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>{file}, {}), "an older picture");
  }
  // Holds for both outcomes: a replaced picture takes over the read-only mode, and a refused one
  // leaves it as it was.
  EXPECT_EQ(fs::status(screenshot).permissions(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(directory.names(), std::set<std::string>{"shot.png"});
}

TEST(Screenshot, FollowsASymbolicLinkToTheFileItNames) {
  // Link and target are in separate directories, so a temporary file left beside either of them
  // would show in names().
  ScratchDirectory here{"link_here"};
  ScratchDirectory there{"link_there"};
  const std::string target = there.file("picture.png");
  std::ofstream{target} << "an older picture";
  const std::string link = here.file("shot.png");
  fs::create_symlink(target, link);
  const ProgramResult result = plot_with_screenshot(link);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
  EXPECT_TRUE(is_plot_picture(target));
  EXPECT_EQ(here.names(), std::set<std::string>{"shot.png"});
  EXPECT_EQ(there.names(), std::set<std::string>{"picture.png"});
}

TEST(Screenshot, ALinkToAFileThatIsNotThereYetMakesIt) {
  ScratchDirectory directory{"dangling_link"};
  const std::string link = directory.file("shot.png");
  // Making a symbolic link does not check its target, so the link may come before the directory.
  // When the program runs, "pictures" exists and only the file in it is absent.
  fs::create_symlink("pictures/new.png", link);  // relative to the link's own directory
  fs::create_directory(directory.file("pictures"));
  const ProgramResult result = plot_with_screenshot(link);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(is_plot_picture(directory.file("pictures/new.png")));
}

class LongNames : public testing::TestWithParam<int> {};

// Any name the system accepts, up to its longest: the temporary file's name is kept within it.
TEST_P(LongNames, AreWrittenAsAnyOther) {
  ScratchDirectory directory{"long_name"};
  // Parentheses are needed for a count and a character; braces would be taken as a list of
  // characters.
  const std::string name(static_cast<std::size_t>(GetParam()), 'n');
  const ProgramResult result = plot_with_screenshot(directory.file(name));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(is_plot_picture(directory.file(name)));
  EXPECT_EQ(directory.names(), std::set<std::string>{name});
}

// 255 bytes is the longest file name on the usual Linux file systems. At the upper lengths, a
// temporary name made by simply adding to the given one would be refused.
INSTANTIATE_TEST_SUITE_P(UpToTheLongest, LongNames, testing::Values(248, 249, 254, 255),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Length" + std::to_string(info.param);
                         });

struct HostAnswerCase {
  const char* argument;
  // A plain function pointer, which the lambdas without captures in the table convert to; the
  // expected text is made only when the test calls it.
  std::string (*expected)();
};

void PrintTo(const HostAnswerCase& c, std::ostream* os) {
  *os << c.argument;
}

class HostAnswers : public testing::TestWithParam<HostAnswerCase> {};

TEST_P(HostAnswers, AreWrittenOnStandardOutputAndEndWithZero) {
  const HostAnswerCase& c = GetParam();
  // Before the settings are read: an unknown one does not stand in the way.
  const ProgramResult result = Program{{"HYPOTROCHOID_ADAPTER=hercules"}}
                                   .with_arguments({c.argument})
                                   .run_with_file("3\n2\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, c.expected());
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.unread_input, "3\n2\n") << "the program ran";
}

TEST_P(HostAnswers, ThatCannotBeWrittenEndWithAHostError) {
  // The full device accepts being opened but fails every write with "No space left on device", so
  // the failure shows only when the answer is written out.
  const ProgramResult result = Program{}
                                   .with_output(Program::Output::full_device)
                                   .with_arguments({GetParam().argument})
                                   .run_with_file("");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.error,
            "hypotrochoid: cannot write to standard output: No space left on device\n");
}

// The null device that stands in for a closed output takes the answer, but no one reads it.
TEST_P(HostAnswers, ToAClosedOutputEndWithAHostError) {
  const ProgramResult result = Program{}
                                   .with_output(Program::Output::closed)
                                   .with_arguments({GetParam().argument})
                                   .run_with_file("");
  EXPECT_EQ(result.status, 2);
  // The text is that of a write to a closed descriptor, although the null device would have
  // accepted the bytes.
  EXPECT_EQ(result.error, "hypotrochoid: cannot write to standard output: Bad file descriptor\n");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HostAnswers,
    testing::Values(HostAnswerCase{"--help", [] { return std::string{host::usage_text()}; }},
                    HostAnswerCase{"--version", [] { return host::version_text(); }}),
    [](const testing::TestParamInfo<HostAnswerCase>& info) {
      // Skips the two dashes, since a test's parameter name may hold only letters, digits and
      // underscores.
      return std::string{info.param.argument + 2};
    });

// A scripted key ends the plot after exactly the batches asked for, at any pace.
TEST(Program, AScriptedKeyDrawsTheSameBatchesAtEveryPace) {
  // Each call uses the same path and removes the picture after reading it, so no call can pick up
  // an earlier one. The checks inside are EXPECT because ASSERT cannot be used in a function that
  // returns a value.
  const auto picture_after = [](const char* batches, const char* speed) {
    const std::string screenshot = temporary_path("scripted.png");
    const ProgramResult result = Program{
        {std::string{"HYPOTROCHOID_KEY_AFTER="} + batches,
         std::string{"HYPOTROCHOID_SPEED="} + speed,
         "HYPOTROCHOID_SCREENSHOT=" +
             screenshot}}.run_with_file("2.5\n3\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, both_prompts);
    const testing_support::Picture picture = testing_support::read_png(screenshot);
    std::remove(screenshot.c_str());
    return picture.rgb;
  };
  const auto flat_out = picture_after("40", "max");
  // Unreadable screenshots give empty pixel lists, which would compare equal; this stops the test
  // before the comparison could pass on nothing.
  ASSERT_FALSE(flat_out.empty());
  EXPECT_EQ(picture_after("40", "40000"), flat_out);
  // One batch fewer has to look different, or equal pictures at two speeds would not show that the
  // count is exact.
  EXPECT_NE(picture_after("39", "max"), flat_out) << "the 40th batch drew nothing";
  EXPECT_NE(picture_after("0", "max"), picture_after("1", "max"));
}

struct HostErrorCase {
  const char* setting;
  // The variable that the error line has to name, so that the user can tell which setting was
  // refused.
  const char* variable;
};

void PrintTo(const HostErrorCase& c, std::ostream* os) {
  *os << c.setting;
}

class HostErrors : public testing::TestWithParam<HostErrorCase> {};

TEST_P(HostErrors, AnUnknownSettingEndsWithStatusTwoBeforeTheProgramStarts) {
  const HostErrorCase& c = GetParam();
  const ProgramResult result = Program{{c.setting}}.run_with_file("3\n2\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.error.find(c.variable), std::string::npos) << result.error;
  EXPECT_EQ(result.error.back(), '\n');
  // The first line end is also the last character, so the message is a single complete line.
  EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostErrors,
    testing::Values(HostErrorCase{"HYPOTROCHOID_ADAPTER=hercules", "HYPOTROCHOID_ADAPTER"},
                    HostErrorCase{"HYPOTROCHOID_DISPLAY=printer", "HYPOTROCHOID_DISPLAY"},
                    HostErrorCase{"HYPOTROCHOID_SPEED=fast", "HYPOTROCHOID_SPEED"},
                    HostErrorCase{"HYPOTROCHOID_SPEED=0", "HYPOTROCHOID_SPEED"}),
    [](const testing::TestParamInfo<HostErrorCase>& info) {
      std::string name;
      // 13 is the length of "HYPOTROCHOID_", which every setting in the table begins with.
      // "HYPOTROCHOID_SPEED=0" gives "SPEED_0", the "=" becoming an underscore as test names
      // require.
      for (const char c : std::string{info.param.setting}.substr(13)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

}  // namespace
