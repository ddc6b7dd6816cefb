// Every way the program can end, run end to end: each ends with its documented status, leaves
// what it owes on the streams it can still write, and never hangs.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/program_runner.h"

namespace {

using testing_support::Program;
using testing_support::ProgramResult;
using Output = Program::Output;

const std::string both_prompts = "Circle ratio (>=1: \r\nPen position (>1): ";

struct BreakCase {
  const char* name;
  int signal_number;
  const char* replies;  // empty: the signal comes while the first prompt waits for its reply
};

class Breaks : public testing::TestWithParam<BreakCase> {};

TEST_P(Breaks, EndAtOnceWithTheSignalsStatusAndLoseBufferedOutput) {
  const BreakCase& c = GetParam();
  const ProgramResult result = Program{}.run_with_pipe_then_signal(c.replies, c.signal_number);
  EXPECT_EQ(result.status, 128 + c.signal_number);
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
                                         BreakCase{"HangUpDuringThePlot", SIGHUP, "3\n2\n"}),
                         [](const testing::TestParamInfo<BreakCase>& info) {
                           return std::string{info.param.name};
                         });

struct LostOutputCase {
  const char* name;
  Output output;
};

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
