// What the program's --help says, against what it reads: every HYPOTROCHOID_ variable the
// settings read, and each setting's values, a row of its table a line. The man page's and the
// README's lists of those values against --help's; the help's width; and --version against the
// project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"
#include "platform/machine/settings.h"
#include "platform/machine/usage.h"
#include "tests/case_name.h"
#include "tests/program_runner.h"

namespace {

// Checks the usage and version texts against what they describe instead of against copied lists.
// Patterns pull the variable names out of settings.cpp and the version out of CMakeLists.txt, and
// read_settings is made to refuse a bad value so that its error names the good ones. The sources
// are found from this file's own path, two levels up, so the source tree must be present when the
// tests run.
const std::filesystem::path source_root =
    std::filesystem::path(__FILE__).parent_path().parent_path();

// A file that cannot be opened gives an empty string and no error, so callers check that they
// found something in it.
std::string read_source(const std::filesystem::path& relative) {
  std::ifstream file(source_root / relative);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first group of each match of `pattern` in `text`, in order.
std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// One value of a setting as --help lists it: its name, and what it is (its lines joined).
struct ListedValue {
  std::string name;
  std::string text;
};

// One setting as --help gives it: what it says of the variable, then its values' rows.
struct ListedSetting {
  std::string text;
  std::vector<ListedValue> values;
};

// The settings part of the help: a variable from the third column, a value from the fifth,
// their words from the twenty-eighth, continued on lines of their own from there.
std::map<std::string, ListedSetting> settings_in(const std::string& help) {
  std::map<std::string, ListedSetting> settings;
  const std::regex variable_line(R"(  (HYPOTROCHOID_[A-Z_]+) +(.*))");
  const std::regex value_line(R"(    ([^ ]+) {2,}(.*))");
  const std::regex continued_line(R"( {27}([^ ].*))");
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line) && line.rfind("Settings", 0) != 0) {
  }
  ListedSetting* setting = nullptr;
  std::string* text = nullptr;
  for (std::smatch match; std::getline(lines, line) && !line.empty();) {
    if (std::regex_match(line, match, variable_line)) {
      setting = &settings[match[1].str()];
      setting->text = match[2].str();
      text = &setting->text;
    } else if (setting != nullptr && std::regex_match(line, match, value_line)) {
      setting->values.push_back({match[1].str(), match[2].str()});
      text = &setting->values.back().text;
    } else if (text != nullptr && std::regex_match(line, match, continued_line)) {
      *text += " " + match[1].str();
    } else {
      ADD_FAILURE() << "a line of the settings in no column: " << line;
    }
  }
  return settings;
}

// The help as the program prints it.
const std::string& help() {
  static const std::string text = [] {
    const auto result = testing_support::Program{}.with_arguments({"--help"}).run_with_file("");
    EXPECT_EQ(result.status, 0) << result.error;
    return result.output;
  }();
  return text;
}

std::vector<std::string> names(const std::vector<ListedValue>& values) {
  std::vector<std::string> found;
  for (const ListedValue& value : values) {
    found.push_back(value.name);
  }
  return found;
}

// The values a setting accepts, as its own error line lists them.
std::vector<std::string> accepted_values(const char* variable) {
  const host::Environment environment = [&](const char* name) -> const char* {
    return std::string(name) == variable ? "not-a-value" : nullptr;
  };
  host::Settings settings;
  std::string error;
  EXPECT_FALSE(host::read_settings(environment, settings, error));
  const auto accepted = error.find("accepted: ");
  EXPECT_NE(accepted, std::string::npos) << error;
  return matches(error.substr(accepted + 10), std::regex(R"(([a-z0-9]+)(, |$))"));
}

TEST(Usage, NamesEveryVariableTheSettingsReadAndNoOther) {
  std::set<std::string> read;
  const host::Environment environment = [&](const char* name) -> const char* {
    read.insert(name);
    return nullptr;
  };
  host::Settings settings;
  std::string error;
  ASSERT_TRUE(host::read_settings(environment, settings, error)) << error;
  ASSERT_FALSE(read.empty());
  std::set<std::string> listed;
  for (const auto& [variable, setting] : settings_in(help())) {
    listed.insert(variable);
  }
  EXPECT_EQ(listed, read);
}

// A setting whose values come from a table: the rows' names and what each is.
struct ValueTable {
  const char* variable;
  std::function<std::vector<ListedValue>()> rows;
};

void PrintTo(const ValueTable& table, std::ostream* os) {
  *os << table.variable;
}

template <class Row>
std::vector<ListedValue> rows_of(std::span<const Row> rows) {
  std::vector<ListedValue> listed;
  for (const Row& row : rows) {
    listed.push_back({std::string{row.name}, std::string{row.description}});
  }
  return listed;
}

class ValueTables : public testing::TestWithParam<ValueTable> {
 protected:
  std::vector<std::string> help_names() const {
    return names(settings_in(help())[GetParam().variable].values);
  }
};

TEST_P(ValueTables, HelpListsEachRowUnderItsSettingInOrder) {
  const std::vector<ListedValue> rows = GetParam().rows();
  const std::vector<ListedValue> listed = settings_in(help())[GetParam().variable].values;
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(names(listed), names(rows));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(listed[i].text.rfind(rows[i].text, 0), 0u)
        << rows[i].name << " is listed as: " << listed[i].text;
  }
}

TEST_P(ValueTables, ErrorLineAcceptsWhatHelpLists) {
  const std::vector<std::string> accepted = accepted_values(GetParam().variable);
  std::vector<std::string> words;
  for (const std::string& value : accepted) {
    if (value.find_first_not_of("0123456789") != std::string::npos) {
      words.push_back(value);
    }
  }
  EXPECT_EQ(words, help_names());
}

// The man page's entry for the setting lists its values as tagged paragraphs, a bold name each.
TEST_P(ValueTables, ManPageListsWhatHelpLists) {
  const std::string page = read_source("docs/hypotrochoid.6");
  const std::string heading = std::string{".B "} + GetParam().variable + "\n";
  const auto entry = page.find(heading);
  ASSERT_NE(entry, std::string::npos) << "no entry for " << GetParam().variable;
  const auto list = page.find("\n.RS\n", entry);
  const auto list_end = page.find("\n.RE\n", entry);
  const auto next_entry = page.find("\n.TP\n.B HYPOTROCHOID_", entry + heading.size());
  ASSERT_LT(list, list_end);
  ASSERT_LT(list_end, next_entry) << "the entry has no list of values";
  EXPECT_EQ(matches(page.substr(list, list_end - list),
                    std::regex(R"(\n\.TP(?: [0-9]+)?\n\.B ([^\n]+))")),
            help_names());
}

// The README's table of settings names the values in its second column, each in backquotes.
TEST_P(ValueTables, ReadmeListsWhatHelpLists) {
  const std::string readme = read_source("README.md");
  const std::string row_start = std::string{"| `"} + GetParam().variable + "` | ";
  const auto row = readme.find(row_start);
  ASSERT_NE(row, std::string::npos) << "no row for " << GetParam().variable;
  const auto column = row + row_start.size();
  EXPECT_EQ(
      matches(readme.substr(column, readme.find(" | ", column) - column), std::regex("`([^`]+)`")),
      help_names());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ValueTables,
    testing::Values(ValueTable{"HYPOTROCHOID_DISPLAY",
                               [] { return rows_of(host::display_kinds()); }},
                    ValueTable{"HYPOTROCHOID_ADAPTER", [] { return rows_of(host::adapters()); }},
                    ValueTable{"HYPOTROCHOID_SPEED", [] { return rows_of(host::named_speeds()); }}),
    [](const testing::TestParamInfo<ValueTable>& info) {
      return testing_support::text_name(
          std::string_view{info.param.variable}.substr(std::string_view{"HYPOTROCHOID_"}.size()));
    });

TEST(Usage, GivesTheSpeedsLimits) {
  const std::string speed = settings_in(help())["HYPOTROCHOID_SPEED"].text;
  for (const std::string& value : accepted_values("HYPOTROCHOID_SPEED")) {
    if (value.find_first_not_of("0123456789") == std::string::npos) {
      EXPECT_NE(speed.find(value), std::string::npos) << value << " is not in: " << speed;
    }
  }
}

TEST(Usage, MarksTheDefaultAdapter) {
  const host::Settings defaults;
  const std::vector<ListedValue> adapters = settings_in(help())["HYPOTROCHOID_ADAPTER"].values;
  ASSERT_FALSE(adapters.empty());
  for (const ListedValue& adapter : adapters) {
    const bool is_default = adapter.name == host::describe(defaults.adapter).name;
    EXPECT_EQ(adapter.text.find("(the default)") != std::string::npos, is_default)
        << adapter.name << ": " << adapter.text;
  }
}

TEST(Usage, FitsEightyColumnsAndEndsInALineEnd) {
  const std::string usage = help();
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::istringstream lines(usage);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number << " has a tab";
  }
}

TEST(Usage, VersionIsTheProjects) {
  std::smatch version;
  const std::string project = read_source("CMakeLists.txt");
  // The match refers into the project string, which is therefore kept in a variable until the
  // version has been read.
  ASSERT_TRUE(std::regex_search(project, version,
                                std::regex(R"(project\(hypotrochoid\s+VERSION\s+([0-9.]+))")));
  EXPECT_EQ(host::version_text(), "hypotrochoid " + version[1].str() + "\n");
}

}  // namespace
