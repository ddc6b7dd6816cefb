// The last lines of a stream, as written again on the normal screen: counted by line ends,
// the unfinished line after them kept, and a storm of lines trimmed without losing the end.
#include "platform/system/last_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LastLinesCase {
  // Becomes the test's name through the generator below, so it must be unique in the table and
  // hold only letters, digits and underscores.
  const char* name;
  const char* written;
  // An unfinished line counts as one of these: asking 2 of "a\nb\nc" gives "b\nc", not "a\nb\nc".
  std::size_t asked;
  const char* expected;
};

class LastLinesOf : public testing::TestWithParam<LastLinesCase> {};

TEST_P(LastLinesOf, AStream) {
  const LastLinesCase& c = GetParam();
  host::LastLines lines;
  lines.add(c.written);
  EXPECT_EQ(lines.last(c.asked), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LastLinesOf,
    testing::Values(LastLinesCase{"FewerThanAsked", "a\r\nb\r\n", 5, "a\r\nb\r\n"},
                    LastLinesCase{"AsManyAsAsked", "a\nb\nc\n", 3, "a\nb\nc\n"},
                    LastLinesCase{"MoreThanAsked", "a\nb\nc\n", 2, "b\nc\n"},
                    LastLinesCase{"AnUnfinishedLineIsTheLast", "a\nb\nc", 2, "b\nc"},
                    LastLinesCase{"NoneAsked", "a\nb\n", 0, ""},
                    LastLinesCase{"EmptyLinesCount", "a\n\n\n", 2, "\n\n"},
                    LastLinesCase{"NothingWritten", "", 3, ""}),
    [](const testing::TestParamInfo<LastLinesCase>& info) { return std::string{info.param.name}; });

TEST(LastLines, AStormOfLinesKeepsItsEnd) {
  host::LastLines lines;
  // The count must exceed kept_lines, or nothing would need trimming.
  for (int i = 0; i < 5000; ++i) {
    lines.add("line " + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(lines.last(2), "line 4998\r\nline 4999\r\n");
  EXPECT_EQ(lines.last(host::LastLines::kept_lines).substr(0, 10),
            "line " + std::to_string(5000 - host::LastLines::kept_lines) + "\r");
}

TEST(LastLines, AnEndlessLineIsCut) {
  host::LastLines lines;
  const std::string block(1000, 'x');
  // No block holds a line end, so dropping whole lines cannot shorten this stream.
  for (std::size_t i = 0; i < 4 * host::LastLines::kept_bytes / block.size(); ++i) {
    lines.add(block);
  }
  // Nearly four times kept_bytes went in, so an uncut line would break this bound, while a cut
  // need not be exact.
  EXPECT_LE(lines.last(1).size(), 2 * host::LastLines::kept_bytes);
}

}  // namespace
