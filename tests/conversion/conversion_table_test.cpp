// Reading "%f" replies against a table of decimal texts whose stored singles were worked out
// apart from the program, with exact arithmetic (generate_table.py writes table.txt): halfway
// cases of both formats, 17 to 20 digits, denormals, the largest numbers and their neighbours,
// exponents far out of range, replies cut at 64 characters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "tests/machine_fixture.h"

namespace {

constexpr float unset_value = -77.25f;

struct Row {
  std::string reply;
  std::optional<std::uint32_t> single;  // none: the read is the overflow fault
  std::string kind;                     // without the "+not-direct" mark
  int line = 0;
};

// What the table marks and what the test reads of it must not drift apart silently.
constexpr std::string_view known_kinds[] = {"named",
                                            "far-out",
                                            "double-halfway",
                                            "single-halfway",
                                            "near-single-halfway",
                                            "digits-17-20",
                                            "single-shortest",
                                            "double-denormal",
                                            "single-denormal",
                                            "largest-single",
                                            "largest-double",
                                            "cut"};

bool known(std::string_view kind) {
  for (const std::string_view k : known_kinds) {
    if (k == kind) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream{line};
  for (std::string field; std::getline(stream, field, '\t');) {
    fields.push_back(field);
  }
  return fields;
}

// The whole table, checked as it is read; a line it cannot read fails the test that reads it.
const std::vector<Row>& table() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> read;
    std::ifstream file{HYPOTROCHOID_CONVERSION_TABLE};
    EXPECT_TRUE(file) << "cannot open " << HYPOTROCHOID_CONVERSION_TABLE;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
      ++number;
      if (line.empty() || line[0] == '#') {
        continue;
      }
      const std::vector<std::string> fields = fields_of(line);
      Row row;
      row.line = number;
      if (fields.size() != 4 || fields[0].empty()) {
        ADD_FAILURE() << "table line " << number << " is not reply, single, double, kind";
        continue;
      }
      row.reply = fields[0];
      if (fields[1] != "fault") {
        std::size_t used = 0;
        row.single = static_cast<std::uint32_t>(std::stoul(fields[1], &used, 16));
        EXPECT_EQ(used, 8u) << "table line " << number;
      }
      row.kind = fields[3].substr(0, fields[3].find('+'));
      EXPECT_TRUE(known(row.kind)) << "table line " << number << ": kind " << row.kind;
      read.push_back(row);
    }
    return read;
  }();
  return rows;
}

std::string hex(std::uint32_t bits) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", bits);
  return text;
}

bool fault_raised() {
  return fpu::take_pending().flags != 0;
}

// A read of the row's reply on a machine powered on for it.
struct Read {
  int result;
  float value;
  bool fault_raised;
};

Read read_reply(const Row& row) {
  testing_support::MachineRun run{row.reply + "\n"};
  float value = unset_value;
  const int result = pc::scanf("%f", &value);
  const Read read{result, value, fault_raised()};
  fpu::reset();  // a raised fault is examined here, not left for the next service
  return read;
}

class ConversionTable : public testing::TestWithParam<std::string_view> {};

TEST_P(ConversionTable, StoresTheNearestSingleOfTheNearestDouble) {
  int rows = 0;
  for (const Row& row : table()) {
    if (row.kind != GetParam() || !row.single) {
      continue;
    }
    ++rows;
    const Read read = read_reply(row);
    EXPECT_EQ(read.result, 1) << "line " << row.line << ": " << row.reply;
    EXPECT_EQ(hex(std::bit_cast<std::uint32_t>(read.value)), hex(*row.single))
        << "line " << row.line << ": " << row.reply;
    EXPECT_FALSE(read.fault_raised) << "line " << row.line << ": " << row.reply;
  }
  EXPECT_GT(rows, 0) << "the table has no rows of this kind";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConversionTable, testing::ValuesIn(known_kinds),
                         [](const testing::TestParamInfo<std::string_view>& info) {
                           std::string name{info.param};
                           for (char& c : name) {
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });

std::vector<Row> fault_rows() {
  std::vector<Row> rows;
  for (const Row& row : table()) {
    if (!row.single) {
      rows.push_back(row);
    }
  }
  return rows;
}

// Too large for a single but not for a double: the store gives the infinity of the text's sign
// and raises the overflow fault.
TEST(ConversionTableFaults, StoreAnInfinityAndRaiseTheOverflowFault) {
  const std::vector<Row> rows = fault_rows();
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    const Read read = read_reply(row);
    EXPECT_EQ(read.result, 1) << "line " << row.line << ": " << row.reply;
    EXPECT_TRUE(std::isinf(read.value)) << "line " << row.line << ": " << row.reply;
    EXPECT_EQ(std::signbit(read.value), row.reply[0] == '-')
        << "line " << row.line << ": " << row.reply;
    EXPECT_TRUE(read.fault_raised) << "line " << row.line << ": " << row.reply;
  }
}

// The fault ends the program at the next service, with its status; a sample of the rows.
TEST(ConversionTableFaults, EndTheProgramWithTheOverflowStatus) {
  const std::vector<Row> rows = fault_rows();
  ASSERT_FALSE(rows.empty());
  constexpr std::size_t sample_step = 16;
  for (std::size_t i = 0; i < rows.size(); i += sample_step) {
    const Row& row = rows[i];
    const auto read_then_test_keys = [&row] {
      testing_support::MachineRun run{row.reply + "\n"};
      float value = unset_value;
      pc::scanf("%f", &value);
      pc::kbhit();
      pc::exit(0);
    };
    EXPECT_EXIT(read_then_test_keys(), testing::ExitedWithCode(132), "")
        << "line " << row.line << ": " << row.reply;
  }
}

}  // namespace
