// The console made on its own, with a fake display: who types the replies, which keyboard the
// key test asks and who can dismiss a held picture, decided once from the display and standard
// input; and the line editor's keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/displays/display.h"
#include "platform/machine/console/console.h"
#include "platform/machine/console/console_wiring.h"
#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/console/line_editor.h"
#include "platform/machine/host_lines.h"
#include "platform/machine/monitor.h"
#include "platform/screen/screen.h"
#include "platform/system/terminal.h"
#include "tests/file_bytes.h"
#include "tests/machine_fixture.h"

namespace {

using host::ConsoleSources;
using host::ConsoleWiring;
using host::Holder;
using host::InputKind;
using host::Typist;

// --- the wiring: from the sources at hand to who types, what the key test asks, who holds ---

struct WiringCase {
  // Doubles as the case's name in the test list through the generator at the end of the table, so
  // it must be unique there and hold only letters, digits and underscores.
  const char* name;
  ConsoleSources sources;
  // The wiring expected for these sources. It is compared as text, through described(), and not
  // field by field.
  ConsoleWiring wiring;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// WiringCase. Only the sources that are on are printed after the kind of input, which keeps a
// failing row as short as its entry in the table.
void PrintTo(const WiringCase& c, std::ostream* os) {
  const ConsoleSources& s = c.sources;
  *os << c.name << ": input " << testing_support::input_kind_name(s.input)
      << (s.display_keyboard ? ", display keyboard" : "")
      << (s.picture_shown ? ", picture shown" : "")
      << (s.picture_terminal ? ", picture terminal" : "") << (s.scripted_key ? ", scripted" : "");
}

// Puts a whole wiring into one sentence, so that a single comparison covers it and a failure reads
// in words. The row window_from_a_terminal gives "typed on display, key test asks display, held by
// display, terminal beside the display".
std::string described(const ConsoleWiring& w) {
  // Indexed by the enumerator's value, as is the array of holders below: the strings must follow
  // the order of Typist and Holder, and a new enumerator needs its string here, or the lookup
  // reads past the end of the array.
  static constexpr const char* typists[] = {"display", "terminal", "standard input"};
  static constexpr const char* holders[] = {"nobody", "display", "terminal"};
  std::string keys;
  // More than one source can be asked, so the names add up. Each brings its own leading space:
  // display and input together give " display input", and none at all leaves the string empty,
  // which is spelled " none" below.
  for (const auto& [asked, name] :
       {std::pair{w.key_test.scripted, " scripted"}, std::pair{w.key_test.display, " display"},
        std::pair{w.key_test.terminal, " terminal"}, std::pair{w.key_test.input, " input"}}) {
    keys += asked ? name : "";
  }
  return std::string{"typed on "} + typists[static_cast<int>(w.typist)] + ", key test asks" +
         (keys.empty() ? " none" : keys) + ", held by " + holders[static_cast<int>(w.holder)] +
         (w.terminal_beside_display ? ", terminal beside the display" : "");
}

class Wiring : public testing::TestWithParam<WiringCase> {};

TEST_P(Wiring, IsChosenFromTheSourcesAtHand) {
  const WiringCase& c = GetParam();
  // Both sides go through the same function, so a field of the wiring that described() does not
  // mention is not checked by any row.
  EXPECT_EQ(described(host::wire_console(c.sources)), described(c.wiring));
}

// Each row names only the sources and choices it sets; the rest are off.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
INSTANTIATE_TEST_SUITE_P(
    Table, Wiring,
    testing::Values(
        // A window: its keyboard types the replies unless they come from a file or a pipe (a
        // program started from a desktop's menu has /dev/null or nothing for its input).
        WiringCase{"window_from_a_desktop_menu",
                   ConsoleSources{
                       .input = InputKind::device, .display_keyboard = true, .picture_shown = true},
                   ConsoleWiring{.typist = Typist::display,
                                 .key_test = {.display = true},
                                 .holder = Holder::display}},
        WiringCase{"window_with_input_closed",
                   ConsoleSources{
                       .input = InputKind::closed, .display_keyboard = true, .picture_shown = true},
                   ConsoleWiring{.typist = Typist::display,
                                 .key_test = {.display = true},
                                 .holder = Holder::display}},
        WiringCase{
            "window_from_a_terminal",
            ConsoleSources{
                .input = InputKind::terminal, .display_keyboard = true, .picture_shown = true},
            ConsoleWiring{.typist = Typist::display,
                          .key_test = {.display = true},
                          .holder = Holder::display,
                          .terminal_beside_display = true}},
        WiringCase{"window_replies_from_a_file",
                   ConsoleSources{
                       .input = InputKind::file, .display_keyboard = true, .picture_shown = true},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.display = true, .input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"window_replies_from_a_pipe",
                   ConsoleSources{
                       .input = InputKind::pipe, .display_keyboard = true, .picture_shown = true},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.display = true, .input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"window_scripted_key",
                   ConsoleSources{.input = InputKind::device,
                                  .display_keyboard = true,
                                  .picture_shown = true,
                                  .scripted_key = true},
                   ConsoleWiring{.typist = Typist::display,
                                 .key_test = {.scripted = true},
                                 .holder = Holder::display}},
        // The terminal display: the terminal that shows the picture types the replies, as a
        // window would, and its keys stop the plot besides input beyond replies from a stream.
        WiringCase{
            "terminal_display_from_its_terminal",
            ConsoleSources{
                .input = InputKind::terminal, .picture_shown = true, .picture_terminal = true},
            ConsoleWiring{.typist = Typist::terminal,
                          .key_test = {.terminal = true},
                          .holder = Holder::terminal}},
        WiringCase{"terminal_display_input_on_dev_null",
                   ConsoleSources{
                       .input = InputKind::device, .picture_shown = true, .picture_terminal = true},
                   ConsoleWiring{.typist = Typist::terminal,
                                 .key_test = {.terminal = true},
                                 .holder = Holder::terminal}},
        WiringCase{"terminal_display_replies_from_a_file",
                   ConsoleSources{
                       .input = InputKind::file, .picture_shown = true, .picture_terminal = true},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.terminal = true, .input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"terminal_display_replies_from_a_pipe",
                   ConsoleSources{
                       .input = InputKind::pipe, .picture_shown = true, .picture_terminal = true},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.terminal = true, .input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"terminal_display_scripted_key",
                   ConsoleSources{.input = InputKind::terminal,
                                  .picture_shown = true,
                                  .picture_terminal = true,
                                  .scripted_key = true},
                   ConsoleWiring{.typist = Typist::terminal,
                                 .key_test = {.scripted = true},
                                 .holder = Holder::terminal}},
        // Nothing shows the picture: standard input is all there is, and nobody holds it. A file
        // or a pipe is then the only keyboard: read to its end, or closed, no key can come.
        WiringCase{"none_from_a_terminal", ConsoleSources{.input = InputKind::terminal},
                   ConsoleWiring{.typist = Typist::terminal,
                                 .key_test = {.terminal = true},
                                 .holder = Holder::nobody}},
        WiringCase{"none_replies_from_a_file", ConsoleSources{.input = InputKind::file},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"none_replies_from_a_pipe", ConsoleSources{.input = InputKind::pipe},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.input = true},
                                 .holder = Holder::nobody}},
        WiringCase{"none_input_on_dev_null", ConsoleSources{.input = InputKind::device},
                   ConsoleWiring{
                       .typist = Typist::standard_input, .key_test = {}, .holder = Holder::nobody}},
        WiringCase{"none_input_closed", ConsoleSources{.input = InputKind::closed},
                   ConsoleWiring{
                       .typist = Typist::standard_input, .key_test = {}, .holder = Holder::nobody}},
        WiringCase{"none_scripted_key",
                   ConsoleSources{.input = InputKind::file, .scripted_key = true},
                   ConsoleWiring{.typist = Typist::standard_input,
                                 .key_test = {.scripted = true},
                                 .holder = Holder::nobody}}),
    [](const testing::TestParamInfo<WiringCase>& info) { return std::string{info.param.name}; });
#pragma GCC diagnostic pop

// --- the console made as wired ---

// A display whose keys the test types, and which counts what it was told.
class FakeDisplay final : public host::Display {
 public:
  // Kept apart from the display, which the monitor owns once it is made: the test reads the counts
  // here without going through the display.
  struct Told {
    int lines_typed_here = 0;   // lines awaited with the typing on this display
    int lines_from_stream = 0;  // lines awaited that the stream gives
    int drawing = 0;
    int holding = 0;
  };

  // Holds a reference to the counts, so whoever makes the display must keep them alive for longer
  // than the display.
  FakeDisplay(bool keyboard, Told& told) : keyboard_(keyboard), told_(told) {}

  // Queues the keys behind those not yet taken; nothing is delivered until next_key() asks. The
  // cast keeps a byte above 0x7f at 128 to 255 where char is signed, instead of turning it into a
  // negative key.
  void type(const std::string& keys) {
    for (const char c : keys) {
      keys_.push_back(static_cast<unsigned char>(c));
    }
  }

  void mode_changed(const host::Screen& /*screen*/) override {}
  void drawing(const host::Screen& /*screen*/) override { ++told_.drawing; }
  void line_awaited(const host::Screen& /*screen*/, bool typed_here) override {
    // Both branches name an int of the same kind, so the conditional yields the counter itself and
    // the increment lands in the chosen one.
    ++(typed_here ? told_.lines_typed_here : told_.lines_from_stream);
  }
  void holding(const host::Screen& /*screen*/) override { ++told_.holding; }
  bool has_keyboard() const override { return keyboard_; }
  // Takes the key off the queue whether or not the caller waits. A key test that must leave the
  // key for the line editor therefore depends on the code above the display to keep it. Nothing
  // here blocks, so a test that types too few keys ends instead of hanging.
  int next_key(const host::Screen& /*screen*/, bool wait) override {
    // Looked at before the queue: keys typed on a display without a keyboard stay in the queue and
    // are not seen.
    if (!keyboard_) {
      return host::keyboard_closed;
    }
    if (keys_.empty()) {
      // Waiting with nothing more to type: the keyboard is gone, as a closed window's is.
      return wait ? host::keyboard_closed : host::no_key;
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  bool keyboard_;
  Told& told_;
  std::deque<int> keys_;
};

// A console for a fake display, with standard input as asked holding `bytes` (a device:
// /dev/null).
class ConsoleBench {
 public:
  // Builds the parts from the bottom up: the descriptors first, then the host lines that write to
  // one of them, then the monitor with the fake display inside, and last the console, which is
  // given all of these. A key_after makes the key test a scripted one.
  ConsoleBench(bool display_keyboard, InputKind input, const std::string& bytes,
               std::optional<std::uint64_t> key_after = std::nullopt) {
    switch (input) {
      case InputKind::file:
        input_ = testing_support::memory_file("input");
        testing_support::write_all(input_, bytes);
        // Writing left the offset at the end of the file; without going back, the console would
        // find the end of its input before the first reply.
        lseek(input_, 0, SEEK_SET);
        break;
      case InputKind::pipe: {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        input_ = ends[0];
        // The write end stays open after the first bytes, so the reader sees a pipe that may still
        // bring more, until end_stream() closes it. A writer_ of zero or more also tells
        // type_on_stream() that the input is a pipe.
        writer_ = ends[1];
        // Nobody reads the pipe yet, so the bytes must fit in its buffer, or the write would wait
        // for a reader that does not exist.
        testing_support::write_all(writer_, bytes);
        break;
      }
      case InputKind::device:
        input_ = open("/dev/null", O_RDONLY);
        break;
      case InputKind::closed:
      case InputKind::terminal:
        // The failure is recorded and the constructor carries on with input_ at -1, so a row with
        // one of these kinds fails even if its expectations would hold.
        ADD_FAILURE() << "a bench reads a file, a pipe or /dev/null";
        break;
    }
    output_ = testing_support::memory_file("output");
    error_ = testing_support::memory_file("error");
    host_lines_ = std::make_unique<host::HostLines>(terminal_, error_, false);
    auto display = std::make_unique<FakeDisplay>(display_keyboard, told);
    // Taken before the move below, which hands the display to the monitor; afterwards this is the
    // test's only way to type on it.
    display_ = display.get();
    monitor_ = std::make_unique<host::Monitor>(*screen_, std::move(display), true);
    console_ =
        std::make_unique<host::Console>(host::StandardStreams{input_, output_, error_}, -1,
                                        *screen_, terminal_, *monitor_, *host_lines_, key_after);
  }
  ~ConsoleBench() {
    // The console goes first, while the descriptors it was given are still open. Left to the
    // members' own destruction, it would outlive them, since that comes after this body.
    console_.reset();
    for (const int fd : {input_, writer_, output_, error_}) {
      // A descriptor is -1 when it was not opened, as writer_ is for a file or /dev/null, or when
      // end_stream() has closed it already.
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  ConsoleBench(const ConsoleBench&) = delete;
  ConsoleBench& operator=(const ConsoleBench&) = delete;

  host::Console& console() { return *console_; }
  std::string error() const { return testing_support::read_whole(error_); }
  // For a bench on a pipe only. The reader still gets what is left in the pipe and then the end of
  // the input. Resetting writer_ keeps the destructor from closing the same number a second time.
  void end_stream() {
    close(writer_);
    writer_ = -1;
  }
  FakeDisplay& display() { return *display_; }
  // More input, through the pipe or at the end of the file.
  void type_on_stream(const std::string& more) {
    if (writer_ >= 0) {
      testing_support::write_all(writer_, more);
      return;
    }
    // A file is written and read through one descriptor, with one offset for both. With "3\n"
    // read, the offset is 2: the "x" goes in at the end, which moves it to 3, and it is put back
    // to 2 so that the reader finds the new byte next.
    const off_t position = lseek(input_, 0, SEEK_CUR);
    lseek(input_, 0, SEEK_END);
    testing_support::write_all(input_, more);
    lseek(input_, position, SEEK_SET);
  }

  // Reads through the console's input, whoever types. The newline is dropped and a negative
  // character ends the line too, so an empty line and the end of the input both give an empty
  // string.
  std::string read_line() {
    std::string line;
    for (int c = console_->input().read_character(); c >= 0 && c != '\n';
         c = console_->input().read_character()) {
      line += static_cast<char>(c);
    }
    return line;
  }

  // Declared ahead of monitor_, which owns the display that counts in here: members are destroyed
  // in reverse order, so the counts outlast the display.
  FakeDisplay::Told told;

 private:
  // The order of these members matters. The monitor and the console are given the screen, and the
  // console also the terminal and the host lines, so those stand above and are destroyed later.
  std::unique_ptr<host::Screen> screen_ = std::make_unique<host::Screen>();
  host::Terminal terminal_;
  int input_ = -1;
  int writer_ = -1;
  int output_ = -1;
  int error_ = -1;
  std::unique_ptr<host::HostLines> host_lines_;
  // Not owned: valid for as long as monitor_ lives.
  FakeDisplay* display_ = nullptr;
  std::unique_ptr<host::Monitor> monitor_;
  std::unique_ptr<host::Console> console_;
};

struct TypistCase {
  const char* name;
  bool display_keyboard;
  InputKind input;
  bool typed_on_display;  // the replies come from the display's keys, not the stream
  // Whether someone is there to dismiss a held picture. In this table that is so exactly where the
  // replies are typed on the display.
  bool can_hold;
};

class WhoTypes : public testing::TestWithParam<TypistCase> {};

TEST_P(WhoTypes, IsDecidedByTheDisplaysKeyboardAndTheInput) {
  const TypistCase& c = GetParam();
  // The stream and the display offer different digits, 7 and 5, so the line that comes back tells
  // which of them was read. A device ignores the bytes: /dev/null has nothing to give, hence the
  // empty line expected when the display has no keyboard.
  ConsoleBench bench{c.display_keyboard, c.input, "7\n"};
  bench.display().type("5\r");
  EXPECT_EQ(bench.read_line(),
            c.typed_on_display ? "5" : (c.input == InputKind::device ? "" : "7"));
  EXPECT_EQ(bench.told.lines_typed_here > 0, c.typed_on_display);
  // Together with the check above, this wants exactly one of the two counts raised: a line
  // announced as typed here and also as coming from the stream fails.
  EXPECT_EQ(bench.told.lines_from_stream > 0, !c.typed_on_display);
  EXPECT_EQ(bench.console().can_hold(), c.can_hold);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhoTypes,
    testing::Values(TypistCase{"display_keys_null_input", true, InputKind::device, true, true},
                    TypistCase{"display_keys_file", true, InputKind::file, false, false},
                    TypistCase{"display_keys_pipe", true, InputKind::pipe, false, false},
                    TypistCase{"no_display_keys_file", false, InputKind::file, false, false},
                    TypistCase{"no_display_keys_null_input", false, InputKind::device, false,
                               false}),
    [](const testing::TestParamInfo<TypistCase>& info) { return std::string{info.param.name}; });

// The fake display gives each key away once, so the second test can be true, and the line can
// still begin with q, only if the first test kept the key it saw. Reading the line uses up both q
// and Enter, after which no key is waiting.
TEST(KeyTest, AKeyOnTheDisplayStaysUntilTheLineEditorReadsItFirst) {
  ConsoleBench bench{true, InputKind::device, ""};
  EXPECT_FALSE(bench.console().key_waiting());
  bench.display().type("q");
  EXPECT_TRUE(bench.console().key_waiting());
  EXPECT_TRUE(bench.console().key_waiting());  // not taken by the test
  bench.display().type("\r");
  EXPECT_EQ(bench.read_line(), "q");
  EXPECT_FALSE(bench.console().key_waiting());
  EXPECT_GT(bench.told.drawing, 0);  // every key test shows what changed
}

// With the replies from a file or a pipe, whoever watches the display stops the plot with a key
// on it, and so does input beyond the replies.
class KeysBeyondTheReplies : public testing::TestWithParam<InputKind> {};

// Reading the reply first empties the stream, so the key test is false until q is typed, and it is
// the display alone that turns it true. Neither a file at its end nor an open, empty pipe may
// count as a key.
TEST_P(KeysBeyondTheReplies, AKeyOnTheDisplayCounts) {
  ConsoleBench bench{true, GetParam(), "3\n"};
  EXPECT_EQ(bench.read_line(), "3");
  EXPECT_FALSE(bench.console().key_waiting());
  bench.display().type("q");
  EXPECT_TRUE(bench.console().key_waiting());
  EXPECT_TRUE(bench.console().key_waiting());  // and stays
}

TEST_P(KeysBeyondTheReplies, InputBeyondThemCounts) {
  ConsoleBench bench{true, GetParam(), "3\n"};
  EXPECT_EQ(bench.read_line(), "3");
  EXPECT_FALSE(bench.console().key_waiting());
  bench.type_on_stream("x");
  // The system is asked at most every quarter millisecond; a wait looks at once.
  bench.console().wait_for_key(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  EXPECT_TRUE(bench.console().key_waiting());
}

INSTANTIATE_TEST_SUITE_P(Table, KeysBeyondTheReplies,
                         testing::Values(InputKind::file, InputKind::pipe),
                         [](const testing::TestParamInfo<InputKind>& info) {
                           return std::string{testing_support::input_kind_name(info.param)};
                         });

// With a key_after of 2 the first two tests are false, and the third and later ones true. The q
// typed beforehand would have made the first one true had the display been asked; it is left for
// the line instead.
TEST(KeyTest, AScriptedKeyComesAfterItsTestsWhoeverTypesTheReplies) {
  ConsoleBench bench{true, InputKind::device, "", 2};
  bench.display().type("q");
  EXPECT_FALSE(bench.console().key_waiting());
  EXPECT_FALSE(bench.console().key_waiting());
  EXPECT_TRUE(bench.console().key_waiting());
  EXPECT_TRUE(bench.console().key_waiting());
  bench.display().type("\r");
  EXPECT_EQ(bench.read_line(), "q");  // the replies are still typed on the display
}

// Where no key can ever come, the console says so once, and the plot goes on.
struct NoKeyCase {
  const char* name;
  bool display_keyboard;
  InputKind input;
  bool stream_ended;  // a pipe's writer gone (a file is at its end once read to it)
  // The number of key tests that pass before the scripted key comes; empty for no scripted key.
  std::optional<std::uint64_t> key_after;
  bool said;
};

class NoKeyCanCome : public testing::TestWithParam<NoKeyCase> {};

TEST_P(NoKeyCanCome, IsSaidOnce) {
  const NoKeyCase& c = GetParam();
  ConsoleBench bench{c.display_keyboard, c.input, "3\n", c.key_after};
  // A device has no reply to read. For the others the reply has to be taken first, or the "3"
  // still in the stream would be input that counts as a key.
  if (c.input != InputKind::device) {
    EXPECT_EQ(bench.read_line(), "3");
  }
  if (c.stream_ended) {
    // Needs the pipe's write end, so only a row with a pipe may set stream_ended.
    bench.end_stream();
  }
  // Three rounds show that the line is not repeated, and leave time for the end of a pipe to be
  // noticed. The scripted rows use 3 and 5, so that their key is not due yet: with 3, the fourth
  // test would be the first true one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(bench.console().key_waiting());
    // The system is asked at most every quarter millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string said =
      "hypotrochoid: no key can come to stop the plot: end it with a signal (Ctrl+C), or set "
      "HYPOTROCHOID_KEY_AFTER\n";
  // The whole of the error output is compared, so a second copy of the line fails as surely as a
  // missing one.
  EXPECT_EQ(bench.error(), c.said ? said : "");
}

// The line is due only when every source is exhausted: an open pipe may still bring a byte, a
// display with a keyboard may still bring a key, and a scripted key is sure to come.
INSTANTIATE_TEST_SUITE_P(
    Table, NoKeyCanCome,
    testing::Values(
        NoKeyCase{"null_input", false, InputKind::device, false, {}, true},
        NoKeyCase{"pipe_ended", false, InputKind::pipe, true, {}, true},
        NoKeyCase{"pipe_open", false, InputKind::pipe, false, {}, false},
        NoKeyCase{"file_read_to_its_end", false, InputKind::file, false, {}, true},
        NoKeyCase{"display_keys", true, InputKind::device, false, {}, false},
        NoKeyCase{"display_keys_and_pipe_ended", true, InputKind::pipe, true, {}, false},
        NoKeyCase{"display_keys_and_file_read_to_its_end", true, InputKind::file, false, {}, false},
        NoKeyCase{"scripted_key_and_file_read_to_its_end", false, InputKind::file, false, 3, false},
        NoKeyCase{"scripted_key", false, InputKind::device, false, 5, false}),
    [](const testing::TestParamInfo<NoKeyCase>& info) { return std::string{info.param.name}; });

struct EditCase {
  const char* name;
  // A std::string and not a C string, because one case has a zero byte among its keys.
  std::string keys;
  std::string block;  // what one read gives
};

class LineEditing : public testing::TestWithParam<EditCase> {};

// Drives the line editor with only the parts it needs and no console. The keys are all typed
// before the display is moved into the monitor, and the read then runs through them without
// waiting.
TEST_P(LineEditing, GivesTheLineAsEdited) {
  const EditCase& c = GetParam();
  FakeDisplay::Told told;
  auto display = std::make_unique<FakeDisplay>(true, told);
  display->type(c.keys);
  auto screen = std::make_unique<host::Screen>();
  host::Monitor monitor{*screen, std::move(display), true};
  host::DisplayKeyboard keyboard{monitor};
  host::LineEditor editor{keyboard, monitor, *screen};
  // The size sets the limit that the last row checks: of the 17 letters typed, 15 are kept and the
  // sixteenth place goes to the newline, so p and q are lost.
  std::array<char, 16> block{};
  const std::size_t length = editor.read_block(block);
  // Built from the length returned: a block that fills the array has no terminating zero after it.
  EXPECT_EQ(std::string(block.data(), length), c.block);
}

// Enter arrives as \r and is given as \n. In "12\b3\r" the backspace takes the 2, leaving "13\n".
// Control-D ends the block at once with the end mark \x1a and no newline, while a typed \x1a is
// kept as a character and still needs Enter. The zero byte's case gives its length, 4, since a C
// string would stop at the zero, and its literal is split because "\07" would be read as one octal
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEditing,
    testing::Values(EditCase{"enter_ends_the_line", "12\r", "12\n"},
                    EditCase{"backspace_erases", "12\b3\r", "13\n"},
                    EditCase{"delete_erases", "12\x7f\r", "1\n"},
                    EditCase{"backspace_at_the_start_does_nothing", "\b\b4\r", "4\n"},
                    EditCase{"control_d_ends_the_input", "5\x04", "5\x1a"},
                    EditCase{"control_z_is_the_end_mark", "\x1a\r", "\x1a\n"},
                    EditCase{"a_key_without_a_character_types_nothing",
                             std::string{"6\0"
                                         "7\r",
                                         4},
                             "67\n"},
                    EditCase{"the_keyboard_gone_ends_the_block", "89", "89"},
                    EditCase{"room_is_kept_for_the_line_end", "abcdefghijklmnopq\r",
                             "abcdefghijklmno\n"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string{info.param.name}; });

}  // namespace
