// The host's settings as read from HYPOTROCHOID_ variables: defaults, every accepted value (each
// row of the displays', adapters' and speeds' tables, in any case), the values refused with their
// one-line explanation, and empty values taken as unset.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/settings.h"
#include "tests/case_name.h"

namespace {

using host::Adapter;
using host::Settings;

using Variables = std::map<std::string, std::string>;

// Reads the settings from exactly these variables; everything else is unset.
bool read_from(const Variables& variables, Settings& settings, std::string& error) {
  // A name that is not in the map gives null, the answer std::getenv gives for an unset variable.
  // The pointer of a found one goes into the caller's map, which outlives the call to
  // read_settings.
  const host::Environment environment = [&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
  return host::read_settings(environment, settings, error);
}

// The checks are EXPECT and not ASSERT because the function returns a value. After a refusal the
// failure carries the error line, and the test goes on with whatever the settings hold by then.
Settings read_accepted(const Variables& variables) {
  Settings settings;
  std::string error;
  EXPECT_TRUE(read_from(variables, settings, error)) << error;
  EXPECT_EQ(error, "");
  return settings;
}

// A null display and the empty optionals mean "not chosen". For key_after that differs from 0,
// which is a value the variable accepts.
void expect_defaults(const Settings& settings) {
  EXPECT_EQ(settings.display, nullptr);
  EXPECT_EQ(settings.adapter, Adapter::vga);
  EXPECT_EQ(settings.speed, std::nullopt);
  EXPECT_EQ(settings.screenshot, "");
  EXPECT_EQ(settings.key_after, std::nullopt);
}

TEST(Settings, NothingSetGivesTheDefaults) {
  expect_defaults(read_accepted({}));
}

// The names are near misses: one cut short, one in lower case, one with a letter too many. Two of
// them carry "fast", a value refused for HYPOTROCHOID_DISPLAY, so a loose match of the name would
// make the read fail instead of passing unnoticed.
TEST(Settings, OtherVariablesAreIgnored) {
  expect_defaults(read_accepted({{"DISPLAY", ":0"},
                                 {"HYPOTROCHOID", "none"},
                                 {"hypotrochoid_display", "fast"},
                                 {"HYPOTROCHOID_DISPLAYS", "fast"}}));
}

// An empty string names no row and is no number, so without this rule these variables would be
// refused rather than left at their defaults.
TEST(Settings, EmptyValuesCountAsUnset) {
  expect_defaults(read_accepted({{"HYPOTROCHOID_DISPLAY", ""},
                                 {"HYPOTROCHOID_ADAPTER", ""},
                                 {"HYPOTROCHOID_SPEED", ""},
                                 {"HYPOTROCHOID_SCREENSHOT", ""},
                                 {"HYPOTROCHOID_KEY_AFTER", ""}}));
}

// An accepted value's case is named after the value.
const auto by_value = [](const auto& info) { return testing_support::text_name(info.param.value); };

// Each row's name as the table spells it, in capitals, and capitalised: a case for each.
template <class Row, class Case>
std::vector<Case> cases_of(std::span<const Row> rows, Case (*make)(std::string value, const Row&)) {
  // A row named "abc" gives "ABC", "Abc" and "abc". The set drops spellings that coincide, as for
  // a one-letter name, where capitals and capitalised are the same; a repeated value would give
  // two cases one name, which GoogleTest does not allow.
  std::vector<Case> cases;
  for (const Row& row : rows) {
    std::string upper{row.name};
    for (char& c : upper) {
      // std::toupper is defined only for unsigned char values and EOF, so a char that may be
      // negative is converted first.
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string capitalised{row.name};
    // Needs a name of at least one character, since front() of an empty string is undefined.
    capitalised.front() = upper.front();
    for (std::string value : std::set<std::string>{std::string{row.name}, upper, capitalised}) {
      cases.push_back(make(std::move(value), row));
    }
  }
  return cases;
}

// Lets the refused cases below take their expected words from the tables, so that a row added to a
// table is looked for in the error line without a change here.
template <class Row>
std::vector<std::string> names_of(std::span<const Row> rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) {
    names.emplace_back(row.name);
  }
  return names;
}

// Holds the address of the table's row and not a copy, because the test checks which row was
// chosen by comparing pointers.
struct DisplayCase {
  std::string value;
  const host::DisplayKind* kind;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be shown as the bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class DisplayValues : public testing::TestWithParam<DisplayCase> {};

// The adapter is checked as well, to show that choosing a display leaves the other setting at its
// default.
TEST_P(DisplayValues, PickTheirRow) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_DISPLAY", GetParam().value}});
  EXPECT_EQ(settings.display, GetParam().kind);
  EXPECT_EQ(settings.adapter, Adapter::vga);
}

// Row and Case are spelled out because a lambda converts to the function pointer cases_of takes
// only when the pointer's type is already known. For the same reason the lambda must capture
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, DisplayValues,
                         testing::ValuesIn(cases_of<host::DisplayKind, DisplayCase>(
                             host::display_kinds(),
                             [](std::string value, const host::DisplayKind& kind) {
                               // The reference comes from the span through cases_of's loop, which
                               // binds each row by reference, so this is the address of the row in
                               // the table. A loop over copies would leave it dangling.
                               return DisplayCase{std::move(value), &kind};
                             })),
                         by_value);

// Settings keep the adapter as an enumerator and not as a pointer to its row, so the case does
// too.
struct AdapterCase {
  std::string value;
  Adapter adapter;
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class AdapterValues : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterValues, PickTheirRow) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_ADAPTER", GetParam().value}});
  EXPECT_EQ(settings.adapter, GetParam().adapter);
  EXPECT_EQ(settings.display, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, AdapterValues,
                         testing::ValuesIn(cases_of<host::AdapterDescription, AdapterCase>(
                             host::adapters(),
                             [](std::string value, const host::AdapterDescription& adapter) {
                               return AdapterCase{std::move(value), adapter.adapter};
                             })),
                         by_value);

// A name that two rows share, whatever the case, would choose the first of them only.
template <class Row>
void expect_names_apart(std::span<const Row> rows) {
  // Names are gathered in lower case, so two that differ only in case would count as the same name
  // here.
  std::set<std::string> seen;
  for (const Row& row : rows) {
    // An empty name could never be chosen, as an empty value counts as unset. ASSERT leaves this
    // function only; the caller goes on to the next table.
    ASSERT_FALSE(row.name.empty());
    std::string lower{row.name};
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(lower, row.name) << "a name is typed in lower case, as --help lists it";
    EXPECT_TRUE(seen.insert(lower).second) << row.name << " names two rows";
  }
}

// A speed is given either as a word or as a number, so its words have a further rule: no digit
// anywhere in them.
TEST(Settings, EachNameChoosesOneRow) {
  expect_names_apart(host::display_kinds());
  expect_names_apart(host::adapters());
  expect_names_apart(host::named_speeds());
  for (const host::NamedSpeed& speed : host::named_speeds()) {
    EXPECT_EQ(speed.name.find_first_of("0123456789"), std::string_view::npos)
        << speed.name << " could be read as a number of dots";
  }
}

struct SpeedCase {
  std::string value;
  std::uint32_t dots_per_second;
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class SpeedValues : public testing::TestWithParam<SpeedCase> {};

// The words for a speed, in any case.
std::vector<SpeedCase> speed_cases() {
  // The words come from the table with the rate of their row. The numbers added below have no row
  // and are written out with the rate they stand for.
  std::vector<SpeedCase> cases = cases_of<host::NamedSpeed, SpeedCase>(
      host::named_speeds(), [](std::string value, const host::NamedSpeed& speed) {
        return SpeedCase{std::move(value), speed.dots_per_second};
      });
  // 1 and 1000000000 are the ends of the accepted range; 0 is among the refused values below.
  for (const SpeedCase& number : {SpeedCase{"1200", 1200}, SpeedCase{"1", 1}, SpeedCase{"60", 60},
                                  SpeedCase{"1000000000", 1000000000}}) {
    cases.push_back(number);
  }
  return cases;
}

TEST_P(SpeedValues, AreAccepted) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_SPEED", GetParam().value}});
  EXPECT_EQ(settings.speed, std::optional<std::uint32_t>{GetParam().dots_per_second});
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedValues, testing::ValuesIn(speed_cases()), by_value);

// The count is 64 bits wide, unlike a speed's 32, and 0 is a valid count.
struct KeyAfterCase {
  const char* value;
  std::uint64_t batches;
};

void PrintTo(const KeyAfterCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class KeyAfterValues : public testing::TestWithParam<KeyAfterCase> {};

TEST_P(KeyAfterValues, AreAccepted) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_KEY_AFTER", GetParam().value}});
  EXPECT_EQ(settings.key_after, std::optional<std::uint64_t>{GetParam().batches});
}

// 18446744073709551615 is 2^64 - 1, the largest count the type holds. The refused values have the
// number after it.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyAfterValues,
    testing::Values(KeyAfterCase{"0", 0}, KeyAfterCase{"1", 1}, KeyAfterCase{"250", 250},
                    KeyAfterCase{"18446744073709551615", 18446744073709551615ULL}),
    by_value);

// Spaces inside the name must survive, and a single character is enough.
TEST(Settings, TheScreenshotNamePassesThroughAsItStands) {
  for (const char* name : {"/tmp/shot.png", "relative name with spaces.png", "x"}) {
    EXPECT_EQ(read_accepted({{"HYPOTROCHOID_SCREENSHOT", name}}).screenshot, name);
  }
}

// Shows that the settings do not disturb one another when read in one go. The spans returned here
// are temporaries, but back() refers to the row in the table, so both references stay good and the
// display's address can be compared.
TEST(Settings, AllFourTogether) {
  const host::DisplayKind& kind = host::display_kinds().back();
  const host::AdapterDescription& adapter = host::adapters().back();
  const Settings settings = read_accepted({{"HYPOTROCHOID_DISPLAY", std::string{kind.name}},
                                           {"HYPOTROCHOID_ADAPTER", std::string{adapter.name}},
                                           {"HYPOTROCHOID_SPEED", "300"},
                                           {"HYPOTROCHOID_SCREENSHOT", "/tmp/a.png"}});
  EXPECT_EQ(settings.display, &kind);
  EXPECT_EQ(settings.adapter, adapter.adapter);
  EXPECT_EQ(settings.speed, std::optional<std::uint32_t>{300});
  EXPECT_EQ(settings.screenshot, "/tmp/a.png");
}

struct RefusedCase {
  const char* variable;
  const char* value;
  std::vector<std::string> accepted;  // each must be named in the error line
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.variable << "=" << testing_support::quoted(c.value);
}

class RefusedValues : public testing::TestWithParam<RefusedCase> {};

// The settings are not looked at after a refusal; only the result and the error line are checked.
TEST_P(RefusedValues, GiveOneLineNamingTheVariableTheValueAndTheAcceptedValues) {
  const RefusedCase& refused = GetParam();
  Settings settings;
  std::string error;
  EXPECT_FALSE(read_from({{refused.variable, refused.value}}, settings, error));
  EXPECT_NE(error, "");
  // The program prints the line with a line end of its own, so one inside the text would split the
  // message.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find(refused.variable), std::string::npos) << error;
  EXPECT_NE(error.find(refused.value), std::string::npos) << error;
  for (const std::string& accepted : refused.accepted) {
    EXPECT_NE(error.find(accepted), std::string::npos) << accepted << " in: " << error;
  }
}

const std::vector<std::string> display_names = names_of(host::display_kinds());
const std::vector<std::string> adapter_names = names_of(host::adapters());
// Speeds also have a range, so the error line must give its two ends besides the words.
const std::vector<std::string> speed_names = [] {
  std::vector<std::string> names = names_of(host::named_speeds());
  names.insert(names.end(), {"1", "1000000000"});
  return names;
}();
// There is no table for this setting; these are pieces of the wording its error line must contain.
const std::vector<std::string> key_after_names{"whole number", "0"};

// The values with a space at either end show that nothing is trimmed, and "12x", "1e3" and "12.5"
// that a number must take up the whole text and not just its start. 4294967296 is 2^32, one more
// than 32 bits hold, and 18446744073709551616 is 2^64, one more than 64 bits hold; neither may
// wrap round to a small number.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedValues,
    testing::Values(RefusedCase{"HYPOTROCHOID_DISPLAY", "fast", display_names},
                    RefusedCase{"HYPOTROCHOID_DISPLAY", "windows", display_names},
                    RefusedCase{"HYPOTROCHOID_DISPLAY", "sdl", display_names},
                    RefusedCase{"HYPOTROCHOID_DISPLAY", " none", display_names},
                    RefusedCase{"HYPOTROCHOID_ADAPTER", "vga256", adapter_names},
                    RefusedCase{"HYPOTROCHOID_ADAPTER", "mcga", adapter_names},
                    RefusedCase{"HYPOTROCHOID_ADAPTER", "EGA 64", adapter_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "0", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "-5", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "+5", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "12x", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "1e3", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "99999999999", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "4294967296", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "fast", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", " 1200", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "1200 ", speed_names},
                    RefusedCase{"HYPOTROCHOID_SPEED", "12.5", speed_names},
                    RefusedCase{"HYPOTROCHOID_KEY_AFTER", "-1", key_after_names},
                    RefusedCase{"HYPOTROCHOID_KEY_AFTER", "ten", key_after_names},
                    RefusedCase{"HYPOTROCHOID_KEY_AFTER", "5 ", key_after_names},
                    RefusedCase{"HYPOTROCHOID_KEY_AFTER", "18446744073709551616", key_after_names}),
    [](const testing::TestParamInfo<RefusedCase>& info) {
      // "HYPOTROCHOID_SPEED" becomes "SPEED". The variable has to be part of the case's name
      // because "fast" is refused for both the display and the speed, and the value alone would
      // name two cases.
      const std::string_view variable =
          std::string_view{info.param.variable}.substr(std::string_view{"HYPOTROCHOID_"}.size());
      return testing_support::text_name(variable) + "_" +
             testing_support::text_name(info.param.value);
    });

}  // namespace
