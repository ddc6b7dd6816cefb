// The --help text against what the program really reads: every HYPOTROCHOID_ variable of the
// settings and every value they accept; its width; and --version against the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/machine/settings.h"
#include "platform/machine/usage.h"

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

// Group 0 is the whole match, and higher numbers are the pattern's brackets. The set drops
// repeats, so a name used many times counts once.
std::set<std::string> matches(const std::string& text, const std::regex& pattern, int group) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[group].str());
  }
  return found;
}

// The values a setting accepts, as its own error line lists them.
std::set<std::string> accepted_values(const char* variable) {
  // Only the variable under test is set, to a value that must be refused; the rest look unset, so
  // the error can only be about this one.
  const host::Environment environment = [&](const char* name) -> const char* {
    return std::string(name) == variable ? "not-a-value" : nullptr;
  };
  host::Settings settings;
  std::string error;
  EXPECT_FALSE(host::read_settings(environment, settings, error));
  const auto accepted = error.find("accepted: ");
  EXPECT_NE(accepted, std::string::npos) << error;
  // "accepted: " is ten characters long, so the list starts right after it. The pattern then takes
  // words followed by a comma and a space or by the end, and passes over others.
  const std::string list = error.substr(accepted + 10);
  return matches(list, std::regex(R"(([a-z0-9]+)(, |$))"), 1);
}

TEST(Usage, NamesEveryVariableTheSettingsRead) {
  const std::string settings_source = read_source("platform/machine/settings.cpp");
  const auto variables = matches(settings_source, std::regex(R"(HYPOTROCHOID_[A-Z_]+)"), 0);
  ASSERT_GE(variables.size(), 5u) << "settings.cpp not found or changed shape";
  const std::string usage{host::usage_text()};
  for (const auto& variable : variables) {
    EXPECT_NE(usage.find(variable), std::string::npos) << variable << " is not in the usage";
  }
}

TEST(Usage, NamesEveryValueTheDisplayAndAdapterAccept) {
  const std::string usage{host::usage_text()};
  for (const char* variable : {"HYPOTROCHOID_DISPLAY", "HYPOTROCHOID_ADAPTER"}) {
    const auto values = accepted_values(variable);
    ASSERT_FALSE(values.empty()) << variable;
    for (const auto& value : values) {
      // The word boundaries stop a value from being found inside a longer word.
      EXPECT_TRUE(std::regex_search(usage, std::regex("\\b" + value + "\\b")))
          << variable << "=" << value << " is not in the usage";
    }
  }
}

TEST(Usage, GivesTheSpeedsLimits) {
  const std::string usage{host::usage_text()};
  for (const auto& value : accepted_values("HYPOTROCHOID_SPEED")) {
    // Only "max" and plain numbers are looked up; any other word that the pattern picked out of
    // the error line is passed over.
    if (value == "max" || value.find_first_not_of("0123456789") == std::string::npos) {
      EXPECT_NE(usage.find(value), std::string::npos) << value << " is not in the usage";
    }
  }
}

TEST(Usage, FitsEightyColumnsAndEndsInALineEnd) {
  const std::string usage{host::usage_text()};
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::istringstream lines(usage);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // getline removes the line end, so the 80 counts visible characters only.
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
