// The console services on the none display: "%f" replies read from a file, a pipe or a
// terminal, text mode and buffering of standard output, and the key test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pace.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/run_start.h"
#include "tests/case_name.h"
#include "tests/machine_fixture.h"
#include "tests/pseudo_terminal.h"

namespace {

using testing_support::PseudoTerminal;

using host::InputKind;
using testing_support::MachineRun;

// No case in the tables expects this number, so finding it afterwards proves that the read stored
// nothing.
constexpr float unset_value = -77.25f;  // what a variable holds before a read that stores nothing
constexpr float infinity = std::numeric_limits<float>::infinity();

// Everything the console would still give a read, line ends as a read sees them.
std::string rest_of_input() {
  // Characters are taken through the console's own input object, so bytes that an earlier scanf
  // left in its buffer come first. This consumes the input. On a pipe, callers close the writing
  // end first, so that the loop meets the end of input and does not wait for more.
  std::string rest;
  for (int c = host::machine().console().input().read_character(); c >= 0;
       c = host::machine().console().input().read_character()) {
    rest += static_cast<char>(c);
  }
  return rest;
}

// Makes control bytes visible in failure messages: bytes outside 0x20 to 0x7E become a two-digit
// hexadecimal escape, so CR LF reads as \x0d\x0a. Comparisons pass both sides through it, so the
// messages stay legible.
std::string shown(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // A plain char may be signed. Without the conversion a byte such as 0xFF would be negative,
    // and the shift below would index in front of the digit table. For 0x1a the two digits are
    // hex[1] and hex[10], giving "1a".
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      static const char hex[] = "0123456789abcdef";
      text += "\\x";
      text += hex[u >> 4];
      text += hex[u & 0xF];
    } else {
      text += c;
    }
  }
  return text;
}

// The name of a case of a table run from each kind of input: the case's name, then the kind's.
struct CaseAndInputName {
  // A template, so one functor names the cases of several tables; the case type needs a member
  // called name. GoogleTest requires the resulting names to be unique within a suite and made of
  // letters, digits and underscores.
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<std::tuple<Case, InputKind>>& info) const {
    // The first operand must be a std::string, since two character pointers cannot be joined with
    // +.
    return std::string{std::get<0>(info.param).name} + "_" +
           testing_support::input_kind_name(std::get<1>(info.param));
  }
};

// --- one "%f" read: what it gives, what it stores, what it leaves ---

struct ReadCase {
  // Becomes part of the test's name, so it holds letters, digits and underscores and must differ
  // from the other names in its table.
  const char* name;
  std::string input;
  // What scanf returns: 1 when a number was stored, 0 when the text is no number, -1 when the
  // input ended before anything but white space.
  int result;
  std::optional<float> stored;  // nullopt: the variable keeps its value
  std::string rest;             // what later reads see
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter of a failing case.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name << " \"" << shown(c.input) << "\"";
}

class ScanfRead : public testing::TestWithParam<std::tuple<ReadCase, InputKind>> {};

TEST_P(ScanfRead, GivesTheResultStoresTheNumberAndLeavesTheRest) {
  const auto& [c, kind] = GetParam();
  MachineRun run{c.input, {}, kind};
  // Closing the input first lets a read that runs past the last byte, as for "42" with no line
  // end, meet the end and not wait on the pipe.
  run.end_input();
  float value = unset_value;
  EXPECT_EQ(pc::scanf("%f", &value), c.result);
  // A case without a stored number expects the marker back, so one comparison covers both a stored
  // value and an untouched variable.
  const float expected = c.stored.value_or(unset_value);
  // Bit for bit: the sign of a zero and the exact single both matter.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
      << "stored " << std::hexfloat << value << ", expected " << expected;
  // This has to follow the scanf, since it empties the input. It shows which characters the failed
  // or finished conversion took: "1ex" gives 1 and leaves "x", so the exponent mark is gone, while
  // "abc" is left whole.
  EXPECT_EQ(shown(rest_of_input()), shown(c.rest));
}

// Leading zeros use up the 64-character limit without changing the value. 59 zeros and "12345"
// make exactly 64 characters. These strings stand before the tables because objects at namespace
// scope in one source file are initialised in order of definition, and the tables copy them.
const std::string zeros_59(59, '0');
const std::string zeros_60(60, '0');
const std::string zeros_62(62, '0');
// 1 + 2^-24 + 10^-35: its nearest double is 1 + 2^-24, halfway between two singles, which
// rounds to even, 1; the decimal's own nearest single is 1 + 2^-23.
const char* const rounds_twice = "1.00000005960464477539062500000000001";

// In the limit cases the sign and the point count towards the 64: "-", 60 zeros and ".25" fill it,
// so the 7 stays behind. With 62 zeros, "1e" fills it and the exponent's digit is left over. For
// the ties, 16777217 lies midway between 16777216 and 16777218 and goes down to the even one,
// while 16777219 goes up to 16777220. Values near or beyond the top of double's range give
// infinity and a result of 1, unlike the overflow fault that 1e308 raises in ScanfOverflow.
const std::vector<ReadCase> read_cases{
    // White space, across lines.
    {"digits", "42", 1, 42.0f, ""},
    {"line_end_stays", "42\n", 1, 42.0f, "\n"},
    {"every_white_space", " \t\n\v\f\r42 ", 1, 42.0f, " "},
    {"empty_lines_first", "\n\n\n  7\n", 1, 7.0f, "\n"},
    {"crlf_lines_first", "\r\n\r\n  -3.5\r\n", 1, -3.5f, "\n"},
    // Sign, digits, point.
    {"plus", "+7", 1, 7.0f, ""},
    {"minus", "-7", 1, -7.0f, ""},
    {"leading_zeros", "007", 1, 7.0f, ""},
    {"point_last", "5.", 1, 5.0f, ""},
    {"point_first", ".5", 1, 0.5f, ""},
    {"plus_point_first", "+.5", 1, 0.5f, ""},
    {"minus_point_exponent", "-.5e1", 1, -5.0f, ""},
    {"point_then_letter", "5.x", 1, 5.0f, "x"},
    {"second_point", "1.5.5", 1, 1.5f, ".5"},
    {"comma", "1,5", 1, 1.0f, ",5"},
    // Exponents, only after a digit.
    {"exponent", "1e5", 1, 1e5f, ""},
    {"capital_exponent_plus", "1E+5", 1, 1e5f, ""},
    {"negative_exponent", "1e-5", 1, 0x1.4f8b58p-17f, ""},
    {"exponent_after_point", "2.5e2", 1, 250.0f, ""},
    {"exponent_leading_zero", "1e05 ", 1, 1e5f, " "},
    {"bare_exponent_mark", "1e", 1, 1.0f, ""},
    {"bare_exponent_mark_line_end", "1e\n", 1, 1.0f, "\n"},
    {"bare_exponent_mark_letter", "1ex", 1, 1.0f, "x"},
    {"bare_exponent_sign", "1e+", 1, 1.0f, ""},
    {"bare_exponent_sign_letter", "1E-x", 1, 1.0f, "x"},
    {"second_exponent", "1e5e5", 1, 1e5f, "e5"},
    {"exponent_without_digit", ".e5", 0, std::nullopt, "e5"},
    // No number.
    {"letter", "abc", 0, std::nullopt, "abc"},
    {"letter_then_digits", "x12", 0, std::nullopt, "x12"},
    {"digits_then_letters", "12abc", 1, 12.0f, "abc"},
    {"point_alone", ".", 0, std::nullopt, ""},
    {"sign_alone", "-", 0, std::nullopt, ""},
    {"sign_then_letter", "+x", 0, std::nullopt, "x"},
    {"two_signs", "--5", 0, std::nullopt, "-5"},
    {"sign_point_letter", "-.x", 0, std::nullopt, "x"},
    {"hexadecimal", "0x10", 1, 0.0f, "x10"},
    {"infinity_word", "inf", 0, std::nullopt, "inf"},
    {"nan_word", "nan", 0, std::nullopt, "nan"},
    // Line ends: CR LF is read as LF, a lone CR as it stands.
    {"crlf_after", "3\r\n", 1, 3.0f, "\n"},
    {"two_crlf_after", "3\r\n\r\n", 1, 3.0f, "\n\n"},
    {"lone_cr_at_end", "3\r", 1, 3.0f, "\r"},
    {"lone_cr_then_digit", "3\r4", 1, 3.0f, "\r4"},
    {"lf_cr_lf", "3\n\r\n", 1, 3.0f, "\n\n"},
    // End of input.
    {"nothing", "", -1, std::nullopt, ""},
    {"only_white_space", " \n\t\r\n", -1, std::nullopt, ""},
    {"end_mark_after_number", "5\x1a", 1, 5.0f, ""},
    {"end_mark_first",
     "\x1a"
     "5\n",
     -1, std::nullopt, ""},
    {"end_mark_hides_the_rest",
     "5\x1a"
     "7\n",
     1, 5.0f, ""},
    {"end_mark_after_space", " \x1a 5", -1, std::nullopt, ""},
    // At most 64 characters.
    {"seventy_digits", zeros_59 + "12345678901", 1, 12345.0f, "678901"},
    {"sixty_four_then_space", zeros_59 + "12345 9", 1, 12345.0f, " 9"},
    {"limit_after_point", "-" + zeros_60 + ".257", 1, -0.25f, "7"},
    {"limit_at_exponent_mark", zeros_62 + "1e5", 1, 1.0f, "5"},
    {"limit_before_exponent_mark", zeros_59 + "12345e2", 1, 12345.0f, "e2"},
    {"limit_at_point", zeros_62 + "5.5", 1, 5.0f, "5"},
    // Through double to the nearest single.
    {"tenth", "0.1", 1, 0.1f, ""},
    {"rounds_twice", rounds_twice, 1, 1.0f, ""},
    {"tie_to_even_down", "16777217", 1, 16777216.0f, ""},
    {"tie_to_even_up", "16777219", 1, 16777220.0f, ""},
    {"underflow_to_zero", "1e-50", 1, 0.0f, ""},
    {"underflow_to_minus_zero", "-1e-50", 1, -0.0f, ""},
    {"denormal_double_to_zero", "1e-310", 1, 0.0f, ""},
    {"denormal", "1e-40", 1, 0x1.16c2p-133f, ""},
    {"smallest_denormal", "1.401298464324817e-45", 1, 0x1p-149f, ""},
    {"largest_single", "3.4028235e38", 1, FLT_MAX, ""},
    {"largest_single_negative", "-3.4028235e38", 1, -FLT_MAX, ""},
    {"just_below_the_overflow_midpoint", "3.4028235677973362e38", 1, FLT_MAX, ""},
    {"largest_double", "1.7976931348623157e308", 1, infinity, ""},
    {"largest_double_negative", "-1.7976931348623157e308", 1, -infinity, ""},
    {"beyond_double", "1e400", 1, infinity, ""},
    {"beyond_double_negative", "-1e400", 1, -infinity, ""},
};

// Combine pairs every row with both kinds of input, so a row runs twice. The row comes first in
// the tuple and the kind second, the order CaseAndInputName and the test body unpack.
INSTANTIATE_TEST_SUITE_P(Table, ScanfRead,
                         testing::Combine(testing::ValuesIn(read_cases),
                                          testing::Values(InputKind::file, InputKind::pipe)),
                         CaseAndInputName{});

TEST(Scanf, TheTwiceRoundedCaseDiffersFromTheDecimalsOwnNearestSingle) {
  // The case above only shows the conversion through double if the two roundings disagree.
  EXPECT_EQ(std::strtof(rounds_twice, nullptr), 0x1.000002p0f);
  // strtod rounds the decimal to 1 + 2^-24, and the cast then rounds that tie to 1. strtof rounds
  // once and gives 1 + 2^-23.
  EXPECT_EQ(static_cast<float>(std::strtod(rounds_twice, nullptr)), 1.0f);
}

// 1e-40 is below the smallest normal single, about 1.18e-38, so it survives only if the conversion
// does not flush small results to zero.
TEST(Scanf, ADenormalReplyIsStoredAsADenormal) {
  MachineRun run{"1e-40"};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(std::fpclassify(value), FP_SUBNORMAL);
}

// --- reads one after another ---

struct Step {
  // The return value of one scanf, with the same meaning as in ReadCase.
  int result;
  std::optional<float> stored;  // nullopt: unchanged by this read
};

struct SequenceCase {
  const char* name;
  std::string input;
  // The reads run in this order on one machine, so each starts where the one before it stopped.
  std::vector<Step> steps;
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name << " \"" << shown(c.input) << "\"";
}

class ScanfSequence : public testing::TestWithParam<std::tuple<SequenceCase, InputKind>> {};

TEST_P(ScanfSequence, GivesEachReadInTurn) {
  const auto& [c, kind] = GetParam();
  MachineRun run{c.input, {}, kind};
  run.end_input();
  float value = unset_value;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    // A step that stores nothing is checked against the value the previous read left, not against
    // the initial marker. In "two_replies" the variable is 3, then 2, and stays 2 through both
    // reads at the end of input.
    const float before = value;
    EXPECT_EQ(pc::scanf("%f", &value), c.steps[i].result) << "read " << i + 1;
    EXPECT_EQ(value, c.steps[i].stored.value_or(before)) << "read " << i + 1;
  }
}

// A letter that fails a read is not consumed, so after "12abc" gives 12 the following reads return
// 0 again and again. A lone sign is consumed: "-" gives 0, and the next read finds the end and
// gives -1. The 70 digits show the limit across reads: the first takes 64 characters and gives
// 12345, the second takes the six left over and gives 678901.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanfSequence,
    testing::Combine(
        testing::ValuesIn(std::vector<SequenceCase>{
            {"two_replies", "3\n2\n", {{1, 3.0f}, {1, 2.0f}, {-1, {}}, {-1, {}}}},
            {"crlf_replies", "3\r\n4\r\n", {{1, 3.0f}, {1, 4.0f}, {-1, {}}}},
            {"one_line", "1 2\t3\v4", {{1, 1.0f}, {1, 2.0f}, {1, 3.0f}, {1, 4.0f}, {-1, {}}}},
            {"letters_stay", "12abc", {{1, 12.0f}, {0, {}}, {0, {}}}},
            {"letter_first_stays", "abc\n5\n", {{0, {}}, {0, {}}}},
            {"exponent_left_over", "1e5e5", {{1, 1e5f}, {0, {}}}},
            {"nothing", "", {{-1, {}}, {-1, {}}}},
            {"only_line_ends", "\n\n\r\n", {{-1, {}}, {-1, {}}}},
            {"sign_then_end", "-", {{0, {}}, {-1, {}}}},
            {"empty_lines_between", "\n\n7\n\n\n8\n", {{1, 7.0f}, {1, 8.0f}, {-1, {}}}},
            {"end_mark",
             "5\x1a"
             "7\n",
             {{1, 5.0f}, {-1, {}}, {-1, {}}}},
            {"seventy_digits", zeros_59 + "12345678901", {{1, 12345.0f}, {1, 678901.0f}, {-1, {}}}},
        }),
        testing::Values(InputKind::file, InputKind::pipe)),
    CaseAndInputName{});

// A machine whose standard output and error both go to the process's standard error, where a
// death test sees them.
void power_on_writing_to_stderr(const std::string& input_bytes) {
  const int input = testing_support::memory_file("input");
  // The ASSERT macros leave the function with a plain return, which is why this helper returns
  // void.
  ASSERT_EQ(write(input, input_bytes.data(), input_bytes.size()),
            static_cast<ssize_t>(input_bytes.size()));
  // Writing moved the file position to the end of the bytes; without going back, the program would
  // start at the end of its input.
  lseek(input, 0, SEEK_SET);
  host::Settings settings;
  // An exit test matches its pattern against standard error alone, so output and error both have
  // to go there.
  runtime::start_run(settings, host::open_none_display(), {input, STDERR_FILENO, STDERR_FILENO});
}

// A reply too large for a single but not for a double is the coprocessor's overflow fault. Like
// every fault it ends the program on entry to the next service, before anything is written.
class ScanfOverflow : public testing::TestWithParam<const char*> {};

TEST_P(ScanfOverflow, EndsTheProgramWithTheOverflowFault) {
  // EXPECT_EXIT runs this in a child process, so the fault, the exit and the machine powered on
  // here do not touch the test process.
  const auto read_then_prompt = [] {
    power_on_writing_to_stderr(std::string{GetParam()} + "\n");
    float value = 0;
    // Result and value are ignored here: what counts is the fault this read leaves pending for the
    // next service.
    pc::scanf("%f", &value);
    pc::printf("\nPen position (>1): ");
    // Reached only if the fault did not end the program. The status 0 then differs from the
    // expected 132 and the test fails.
    pc::exit(0);
  };
  // The report alone: the prompt after the read is never written.
  EXPECT_EXIT(read_then_prompt(), testing::ExitedWithCode(132),
              "^\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n$");
}

// 1e308 fits a double but is far beyond the largest single, about 3.4028235e38. The last value
// sits right against the table's "just_below_the_overflow_midpoint", which differs in its final
// digit (2, not 6) and still rounds down to the largest single.
INSTANTIATE_TEST_SUITE_P(Table, ScanfOverflow,
                         testing::Values("1e308", "-3.4028236e38",
                                         // halfway to 2^128: rounds to even, beyond
                                         "3.4028235677973366e38"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The replies contain points and a minus sign, which a test name may
                           // not hold, so the raw text cannot serve as the name.
                           return testing_support::text_name(info.param);
                         });

// --- waiting for input ---

TEST(Scanf, AnEmptyLineCompletesNoReadItWaitsForMore) {
  MachineRun run{"\n\n", {}, InputKind::pipe};
  // Shared between two threads, so it is atomic.
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    // Once the empty lines have been taken, give the read time to return if it were going to.
    int waiting = 1;
    // FIONREAD gives the number of bytes still unread in the pipe. The loop ends once the main
    // thread's scanf has drained both line feeds, so the reply is not typed before the read has
    // met the empty lines.
    while (ioctl(run.input_fd(), FIONREAD, &waiting) == 0 && waiting > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    typed = true;
    run.type("7\n");
  });
  float value = unset_value;
  const int result = pc::scanf("%f", &value);
  // A std::thread destroyed while still joinable ends the process, and the typist uses run and
  // typed by reference, so it is joined before the checks.
  typist.join();
  EXPECT_TRUE(typed) << "the read returned before the reply was typed";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(value, 7.0f);
}

// The first read stops at the line feed, which stays in the buffer. The second skips it and the
// blanks, and has to go back to the pipe for the digits. The pipe stays open throughout.
TEST(Scanf, MoreTypedIntoAPipeIsReadByTheNextRead) {
  MachineRun run{"3\n", {}, InputKind::pipe};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  run.type("  2.5\n");
  EXPECT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(value, 2.5f);
}

// On a terminal the end of input is a passing event: one read of the device returns nothing, and
// the next would wait for a new line. The console therefore has to remember the end itself.
TEST(Scanf, AfterTheEndOfATerminalsInputTheSecondReadDoesNotWaitForALine) {
  PseudoTerminal terminal;
  host::Settings settings;
  const int output = testing_support::memory_file("output");
  const int error = testing_support::memory_file("error");
  runtime::start_run(settings, host::open_none_display(), {terminal.slave(), output, error});
  terminal.type("\x04");  // the terminal's end of input
  float value = unset_value;
  EXPECT_EQ(pc::scanf("%f", &value), -1);
  terminal.type("5\n");  // a second read that read the terminal again would take this
  EXPECT_EQ(pc::scanf("%f", &value), -1);
  EXPECT_EQ(value, unset_value);
  // These descriptors were opened by the test without a MachineRun, so the test closes them.
  close(output);
  close(error);
}

// A reply that a carriage return alone ends (as from a writer that ends lines so) must not wait
// for a line feed that may never come.
TEST(Scanf, ACarriageReturnThatEndsWhatHasArrivedEndsTheLineWithoutWaiting) {
  MachineRun run{"3\r", {}, InputKind::pipe};
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    // Long enough for a read that does not wait to return well before anything more is typed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    typed = true;
    run.type("\n5\r");
  });
  float value = unset_value;
  const int result = pc::scanf("%f", &value);
  // Copied before the join: the typist sets the flag before it finishes, so after the join it
  // would be true however the read behaved.
  const bool waited = typed;
  typist.join();
  EXPECT_FALSE(waited) << "the read waited for more input after the carriage return";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(value, 3.0f);
  // The line feed that came later completes the line end; the next reply follows it.
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  // The second reply also ends in a lone carriage return with the pipe still open, so this read
  // too must finish without a line feed.
  EXPECT_EQ(value, 5.0f);
}

TEST(Scanf, InputAddedToAFileAfterItsEndIsNotRead) {
  MachineRun run{"4\n"};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  // This read meets the end of the file, and from then on the end is final. A file whose end no
  // read has met yet does still give bytes added later, as the key test on a file shows below.
  ASSERT_EQ(pc::scanf("%f", &value), -1);
  run.type("5\n");
  EXPECT_EQ(pc::scanf("%f", &value), -1);
  EXPECT_EQ(value, 4.0f);
}

TEST(Scanf, BytesTypedAfterTheEndMarkAreNeverRead) {
  MachineRun run{"5\x1a", {}, InputKind::pipe};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  run.type("7\n");
  // The pipe is still open and holds "7\n", yet the read neither waits nor takes it: the end mark
  // ended the input for good.
  EXPECT_EQ(pc::scanf("%f", &value), -1);
  EXPECT_EQ(pc::scanf("%f", &value), -1);
  EXPECT_EQ(value, 5.0f);
  // The end holds for single characters as well as for scanf.
  EXPECT_EQ(host::machine().console().input().read_character(), -1);
}

// --- CR LF split between two blocks of input ---

struct SplitCase {
  const char* name;
  const char* second_block;
  // What later reads give after the 42, beginning with the line end that was split.
  std::string rest;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name << ": second block " << testing_support::quoted(c.second_block);
}

class SplitLineEnd : public testing::TestWithParam<std::tuple<SplitCase, InputKind>> {};

TEST_P(SplitLineEnd, IsJoinedAcrossTheBlocks) {
  const auto& [c, kind] = GetParam();
  // The first block is exactly one buffer and ends in the CR.
  std::string first_block(host::StandardInput::buffer_size - 3, ' ');
  first_block += "42\r";
  ASSERT_EQ(first_block.size(), host::StandardInput::buffer_size);
  MachineRun run{first_block, {}, kind};
  // Added after the first block, so the CR has to be judged before its successor is in the buffer.
  run.type(c.second_block);
  run.end_input();
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(value, 42.0f);
  EXPECT_EQ(shown(rest_of_input()), shown(c.rest));
}

// A CR at the end of one block and an LF at the start of the next give a single "\n". Any other
// successor leaves the CR as it stands: "x" gives "\rx", and a second CR that has its own LF gives
// "\r\n". With nothing after it, the CR is simply the last character.
INSTANTIATE_TEST_SUITE_P(Table, SplitLineEnd,
                         testing::Combine(testing::Values(SplitCase{"lf", "\n7\n", "\n7\n"},
                                                          SplitCase{"no_lf", "x\n", "\rx\n"},
                                                          SplitCase{"crlf", "\r\n", "\r\n"},
                                                          SplitCase{"nothing", "", "\r"}),
                                          testing::Values(InputKind::file, InputKind::pipe)),
                         CaseAndInputName{});

TEST(Scanf, ANumberOnTheLineAfterASplitLineEndIsRead) {
  std::string first_block(host::StandardInput::buffer_size - 2, ' ');
  first_block += "3\r";
  MachineRun run{first_block + "\n-8\r\n"};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  // One character stands for the split CR LF. Taking it here means the next scanf starts directly
  // at the minus sign.
  EXPECT_EQ(host::machine().console().input().read_character(), '\n');
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(value, -8.0f);
  EXPECT_EQ(host::machine().console().input().read_character(), '\n');
  EXPECT_EQ(host::machine().console().input().read_character(), -1);
}

// --- output ---

struct PrintCase {
  const char* format;
  // An empty string is not the same as nullptr: it calls the two-argument form and makes "%s"
  // print nothing.
  const char* argument;  // nullptr: the one-argument form
  std::string expected;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
  *os << "format " << testing_support::quoted(c.format) << ", argument "
      << testing_support::quoted(c.argument);
}

class Printf : public testing::TestWithParam<PrintCase> {};

TEST_P(Printf, WritesTheFormatInTextMode) {
  MachineRun run{""};
  const PrintCase& c = GetParam();
  if (c.argument == nullptr) {
    pc::printf(c.format);
  } else {
    pc::printf(c.format, c.argument);
  }
  // Output to a file stays in the buffer, so short texts like these would not show up without the
  // flush.
  host::machine().console().output().flush();
  EXPECT_EQ(shown(run.output()), shown(c.expected));
}

// Text mode puts a CR before every LF without looking at what precedes it, so "cr\r\n" comes out
// with two CRs. The argument gets the same treatment for line ends, but its percent signs are left
// alone: "50%%" prints as it is. A format with two "%s" takes the one argument twice.
INSTANTIATE_TEST_SUITE_P(
    Table, Printf,
    testing::Values(PrintCase{"plain text", nullptr, "plain text"}, PrintCase{"", nullptr, ""},
                    PrintCase{"\n", nullptr, "\r\n"}, PrintCase{"a\nb\n", nullptr, "a\r\nb\r\n"},
                    PrintCase{"\n\n", nullptr, "\r\n\r\n"},
                    PrintCase{"cr\r\n", nullptr, "cr\r\r\n"}, PrintCase{"100%%", nullptr, "100%"},
                    PrintCase{"%%%%", nullptr, "%%"}, PrintCase{"%%s", "x", "%s"},
                    PrintCase{"%s!", "hi", "hi!"}, PrintCase{"[%s] [%s]", "x", "[x] [x]"},
                    PrintCase{"%s", "", ""}, PrintCase{"%s", "a\nb", "a\r\nb"},
                    PrintCase{"%s", "50%%", "50%%"},
                    PrintCase{"Circle ratio (>=1: ", nullptr, "Circle ratio (>=1: "}),
    [](const testing::TestParamInfo<PrintCase>& info) {
      const PrintCase& c = info.param;
      // The suffix separates the two forms in the names and keeps a null argument away from
      // text_name.
      return testing_support::text_name(c.format) +
             (c.argument == nullptr ? "" : "_of_" + testing_support::text_name(c.argument));
    });

TEST(Output, ToAFileWaitsInTheBufferUntilFlushed) {
  MachineRun run{""};
  pc::printf("Circle ratio (>=1: ");
  pc::printf("\n");
  // Not even a line end sends the buffer to a file.
  EXPECT_EQ(run.output(), "");
  host::machine().console().output().flush();
  EXPECT_EQ(run.output(), "Circle ratio (>=1: \r\n");
}

TEST(Output, ToAFileIsWrittenABufferAtATime) {
  MachineRun run{""};
  // The lengths here and in the next test suit a buffer of more than 300 and at most 600 bytes, so
  // that 300 characters stay in it and 600 fill it once. The text has no percent sign and can
  // serve as its own format.
  const std::string text(600, 'x');
  pc::printf(text.c_str());
  EXPECT_EQ(run.output(), text.substr(0, host::StandardOutput::buffer_size));
  host::machine().console().output().flush();
  EXPECT_EQ(run.output(), text);
}

TEST(Output, BufferFillsAcrossCalls) {
  MachineRun run{""};
  const std::string half(300, 'y');
  pc::printf(half.c_str());
  EXPECT_EQ(run.output(), "");
  pc::printf(half.c_str());
  // The first 300 characters stayed behind, and the second call fills the buffer from there. Just
  // one full buffer has been written, and the rest is still waiting.
  EXPECT_EQ(run.output(), std::string(host::StandardOutput::buffer_size, 'y'));
}

TEST(Output, ALineEndMaySplitAcrossTwoBuffers) {
  MachineRun run{""};
  // The buffer counts bytes after the line end has been expanded: the letters and the CR fill it
  // exactly, and the LF is left for the next one.
  const std::string line = std::string(host::StandardOutput::buffer_size - 1, 'z') + "\n";
  pc::printf(line.c_str());
  EXPECT_EQ(shown(run.output()),
            shown(std::string(host::StandardOutput::buffer_size - 1, 'z') + "\r"));
  host::machine().console().output().flush();
  EXPECT_EQ(run.output(), std::string(host::StandardOutput::buffer_size - 1, 'z') + "\r\n");
}

// A prompt sent to a file stays in the buffer across reads; scanf does not write it out first.
TEST(Output, ReadingDoesNotFlush) {
  MachineRun run{"3\n2\n"};
  pc::printf("Circle ratio (>=1: ");
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(run.output(), "");
}

TEST(Output, ToACharacterDeviceIsWrittenByEachPrintf) {
  PseudoTerminal terminal;
  // In raw mode the terminal passes bytes through unchanged. Its usual output processing would add
  // a CR of its own before each LF and spoil the comparison.
  terminal.make_raw();
  const int input = testing_support::memory_file("input");
  const int error = testing_support::memory_file("error");
  host::Settings settings;
  runtime::start_run(settings, host::open_none_display(), {input, terminal.slave(), error});

  pc::printf("Circle ratio (>=1: ");
  EXPECT_EQ(terminal.written(19), "Circle ratio (>=1: ");
  pc::printf("a\nb");
  // Four bytes, since the LF in "a\nb" goes out as CR LF.
  EXPECT_EQ(shown(terminal.written(4)), shown("a\r\nb"));
  pc::printf("%s%%", "c");
  EXPECT_EQ(terminal.written(2), "c%");
  host::machine().console().output().flush();
  EXPECT_EQ(terminal.written_now(), "");  // nothing was left in the buffer
  close(input);
  close(error);
}

TEST(Exit, WritesOutTheBufferAndEndsWithTheLowEightBitsOfTheStatus) {
  const auto print_and_exit = [] {
    power_on_writing_to_stderr("");
    pc::printf("bye\n");  // standard error is a pipe here: buffered until exit
    // 263 is 0x107, and the low eight bits leave 7.
    pc::exit(256 + 7);
  };
  EXPECT_EXIT(print_and_exit(), testing::ExitedWithCode(7), "^bye\r\n$");
}

// --- the key test ---

// The key test asks the system at most every quarter millisecond; a test that has just
// typed a key gives it that long.
void let_the_key_test_look() {
  // 1000 microseconds are four of those quarter milliseconds.
  usleep(1000);
}

TEST(Kbhit, AFileHasAKeyWhileBytesLieBeyondTheReadPosition) {
  MachineRun run{"5\n"};
  EXPECT_EQ(pc::kbhit(), 255);  // nothing read yet
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  // The read took the whole file into the buffer, so nothing lies beyond the file position,
  // although the "\n" has not been read yet.
  EXPECT_EQ(pc::kbhit(), 0);
  run.type("k");
  let_the_key_test_look();
  EXPECT_EQ(pc::kbhit(), 255);
  EXPECT_EQ(pc::kbhit(), 255);  // and the key stays unread
  EXPECT_EQ(shown(rest_of_input()), shown("\nk"));
}

TEST(Kbhit, BytesAlreadyInTheBufferDoNotCount) {
  MachineRun run{"3\n2\n"};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(pc::kbhit(), 0);
  // The second reply was in the buffer all along: the key test neither reported nor lost it.
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(value, 2.0f);
}

TEST(Kbhit, AFileLongerThanABlockHasAKeyAfterTheFirstBlock) {
  // 604 bytes in all, more than one block of input, so after the first read part of the file still
  // lies beyond the file position.
  MachineRun run{"1\n" + std::string(600, ' ') + "2\n"};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(pc::kbhit(), 255);
}

TEST(Kbhit, AnEmptyFileHasNoKey) {
  MachineRun run{""};
  EXPECT_EQ(pc::kbhit(), 0);
}

TEST(Kbhit, APipeHasAKeyOnceMoreIsWrittenAndTheKeyStaysUnread) {
  MachineRun run{"3\n2\n", {}, InputKind::pipe};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(pc::kbhit(), 0);  // "2\n" is in the buffer, not in the pipe
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(pc::kbhit(), 0);
  run.type("q");
  let_the_key_test_look();
  EXPECT_EQ(pc::kbhit(), 255);
  EXPECT_EQ(pc::kbhit(), 255);
  // Needed before rest_of_input, which would otherwise wait on the open pipe after the "q".
  run.end_input();
  EXPECT_EQ(shown(rest_of_input()), shown("\nq"));
}

// A pipe whose writer is gone reports a hang-up when polled, and this must not be taken for a key,
// either before or after a read has met the end.
TEST(Kbhit, AClosedPipeAtItsEndHasNoKey) {
  MachineRun run{"3\n", {}, InputKind::pipe};
  run.end_input();
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  EXPECT_EQ(pc::kbhit(), 0);
  ASSERT_EQ(pc::scanf("%f", &value), -1);
  EXPECT_EQ(pc::kbhit(), 0);
}

// The carriage return that ended the reply ended the line; the line feed that comes after it
// belongs to that line end, and only what comes after that is a key.
TEST(Kbhit, TheLineFeedOfALineEndThatCameApartIsNoKey) {
  for (const InputKind kind : {InputKind::pipe, InputKind::file}) {
    SCOPED_TRACE(testing_support::input_kind_name(kind));
    // A fresh machine for each kind, so neither the buffer nor a pending line end carries over
    // from the last round.
    MachineRun run{"3\r", {}, kind};
    float value = unset_value;
    ASSERT_EQ(pc::scanf("%f", &value), 1);
    run.type("\n");
    let_the_key_test_look();
    EXPECT_EQ(pc::kbhit(), 0);
    run.type("k");
    let_the_key_test_look();
    EXPECT_EQ(pc::kbhit(), 255);
    run.end_input();
    // The CR was left unread by scanf and still stands for the line end. The LF that came later
    // does not appear a second time, and the key follows.
    EXPECT_EQ(shown(rest_of_input()), shown("\rk"));
  }
}

TEST(Kbhit, AnotherByteAfterALineEndThatCameApartIsAKeyAndStaysUnread) {
  MachineRun run{"3\r", {}, InputKind::pipe};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  run.type("q");
  let_the_key_test_look();
  // To tell whether the new byte belongs to the line end, the key test has to look at it. As "q"
  // does not, it counts as a key and must still be there for later reads, after the CR.
  EXPECT_EQ(pc::kbhit(), 255);
  run.end_input();
  EXPECT_EQ(shown(rest_of_input()), shown("\rq"));
}

class KeyAfterTests : public testing::TestWithParam<int> {};

TEST_P(KeyAfterTests, TheTestAfterTheChosenNumberReportsAKey) {
  const int passes = GetParam();
  host::Settings settings;
  settings.key_after = passes;
  // The pipe is empty and stays open, so a reported key can only come from the setting. With 0
  // passes the loop is skipped and the very first test reports the key.
  MachineRun run{"", settings, InputKind::pipe};
  for (int i = 0; i < passes; ++i) {
    EXPECT_EQ(pc::kbhit(), 0) << "test " << i + 1;
  }
  EXPECT_EQ(pc::kbhit(), 255) << "test " << passes + 1;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyAfterTests, testing::Values(0, 1, 3, 20),
                         [](const testing::TestParamInfo<int>& info) {
                           return "After" + std::to_string(info.param);
                         });

// --- the pace ---

using Clock = host::Pace::Clock;
using std::chrono::milliseconds;

struct PaceCase {
  const char* name;
  // 0 stands for no limit, in which case nothing is ever waited for.
  std::uint32_t dots_per_second;
  std::uint64_t dots;  // drawn by `after`, counted from the first key test
  milliseconds after;
  std::optional<milliseconds> due;  // from the first key test; nullopt: at once
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << c.name << ": " << c.dots_per_second << " dots a second, " << c.dots << " drawn";
}

class PaceDue : public testing::TestWithParam<PaceCase> {};

TEST_P(PaceDue, SaysWhenTheDotsDrawnSoFarAreDue) {
  const PaceCase& c = GetParam();
  host::Pace pace;
  pace.set(c.dots_per_second);
  const Clock::time_point start = Clock::now();
  // The count starts at 100, not 0, to show that dots drawn before the first key test are left
  // out.
  EXPECT_EQ(pace.due(100, start), std::nullopt) << "the first key test starts the count";
  const auto due = pace.due(100 + c.dots, start + c.after);
  ASSERT_EQ(due.has_value(), c.due.has_value());
  if (due) {
    // duration_cast cuts off fractions: 20 dots at 1200 a second take 16.67 ms, which the table
    // gives as 16.
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(*due - start), *c.due);
  }
}

// At 1000 dots a second, 20 dots are due after 20 ms. Asked at exactly 20 ms or as late as 100 ms,
// the answer is no wait at all, not a time in the past.
INSTANTIATE_TEST_SUITE_P(
    Table, PaceDue,
    testing::Values(PaceCase{"unlimited", 0, 20, milliseconds(0), std::nullopt},
                    PaceCase{"a_batch_at_1200", 1200, 20, milliseconds(1), milliseconds(16)},
                    PaceCase{"a_batch_at_one_dot_a_second", 1, 20, milliseconds(0),
                             milliseconds(20'000)},
                    PaceCase{"on_time", 1000, 20, milliseconds(20), std::nullopt},
                    PaceCase{"behind", 1000, 20, milliseconds(100), std::nullopt}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string{info.param.name}; });

TEST(Pace, FarBehindItCountsAfreshRatherThanRush) {
  host::Pace pace;
  pace.set(1000);
  const Clock::time_point start = Clock::now();
  // The result does not matter here; the call sets the starting point of the count.
  pace.due(0, start);
  // Stopped for a second (Ctrl+Z, say) after 20 dots: from there on it counts anew.
  EXPECT_EQ(pace.due(20, start + milliseconds(1000)), std::nullopt);
  // The new count begins at 20 dots and 1000 ms, so 20 more dots are due at 1020 ms. Under the old
  // count 40 dots would have been due at 40 ms, long past, and there would be no wait.
  const auto due = pace.due(40, start + milliseconds(1000));
  ASSERT_TRUE(due.has_value());
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(*due - start), milliseconds(1020));
}

// --- waiting for a key while the pace waits ---

std::chrono::nanoseconds processor_time() {
  // User and system time of the whole process, all threads included. Set against the time on the
  // clock, it tells a wait that sleeps from one that keeps polling.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

class KeyWait : public testing::TestWithParam<InputKind> {};

TEST_P(KeyWait, EndsWhenAKeyComes) {
  MachineRun run{"3\n", {}, GetParam()};
  float value = unset_value;
  // This read takes the prepared input into the buffer, so that no key is there when the wait
  // begins; the "\n" left in the buffer does not count as one.
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  std::thread typist([&] {
    std::this_thread::sleep_for(milliseconds(50));
    run.type("k");
  });
  const Clock::time_point start = Clock::now();
  // The deadline is far beyond the 50 ms after which the key is typed, so a wait that missed the
  // key would overrun the 10 second limit below by a wide margin, while a slow system does not.
  host::machine().console().wait_for_key(start + std::chrono::seconds(30));
  const auto waited = Clock::now() - start;
  typist.join();
  EXPECT_LT(waited, std::chrono::seconds(10)) << "the wait went on after the key";
  // The wait only notices the key; it is still there for the key test.
  EXPECT_EQ(pc::kbhit(), 255);
}

TEST_P(KeyWait, SleepsUntilTheDeadlineWithoutAKey) {
  MachineRun run{"3\n", {}, GetParam()};
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  const Clock::time_point start = Clock::now();
  const auto busy_before = processor_time();
  host::machine().console().wait_for_key(start + milliseconds(200));
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  // A loop that polled without sleeping would use close to 200 ms of processor time.
  EXPECT_LT(processor_time() - busy_before, milliseconds(100)) << "the wait spun";
  EXPECT_EQ(pc::kbhit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeyWait, testing::Values(InputKind::pipe, InputKind::file),
                         [](const testing::TestParamInfo<InputKind>& info) {
                           return std::string{testing_support::input_kind_name(info.param)};
                         });

// Polling a pipe with no writer returns at once with a hang-up, time after time, so a loop built
// on poll alone would spin until the deadline.
TEST(KeyWait, APipeWhoseWriterHasGoneIsSleptOnNotSpunOn) {
  MachineRun run{"3\n", {}, InputKind::pipe};
  run.end_input();
  float value = unset_value;
  ASSERT_EQ(pc::scanf("%f", &value), 1);
  const Clock::time_point start = Clock::now();
  const auto busy_before = processor_time();
  host::machine().console().wait_for_key(start + milliseconds(200));
  EXPECT_GE(Clock::now() - start, milliseconds(200));
  EXPECT_LT(processor_time() - busy_before, milliseconds(100)) << "the wait spun";
}

TEST(KeyWait, TakesNoScriptedKeyTest) {
  host::Settings settings;
  // The first key test is to report nothing and the second a key.
  settings.key_after = 1;
  MachineRun run{"", settings, InputKind::pipe};
  run.type("k");  // input, but the key is the script's
  const Clock::time_point start = Clock::now();
  host::machine().console().wait_for_key(start + milliseconds(30));
  // The typed byte does not end the wait, because the setting, not the input, decides when there
  // is a key.
  EXPECT_GE(Clock::now() - start, milliseconds(30));
  // Had the wait counted as a key test, this one would already report the key.
  EXPECT_EQ(pc::kbhit(), 0);
  EXPECT_EQ(pc::kbhit(), 255);
}

}  // namespace
