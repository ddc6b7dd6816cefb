// The host's settings as read from HYPOTROCHOID_ variables: defaults, every accepted value,
// the values refused with their one-line explanation, and empty values taken as unset.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/settings.h"
#include "tests/case_name.h"

namespace {

using host::Adapter;
using host::DisplayChoice;
using host::Settings;

using Variables = std::map<std::string, std::string>;

// Reads the settings from exactly these variables; everything else is unset.
bool read_from(const Variables& variables, Settings& settings, std::string& error) {
  // The pointer handed back points into the map's own string, so the map must live until
  // read_settings returns; here the caller holds it. An unset name gives null, as std::getenv
  // does, while an empty value gives an empty string, and the tests need both.
  const host::Environment environment = [&](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
  return host::read_settings(environment, settings, error);
}

Settings read_accepted(const Variables& variables) {
  Settings settings;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to give
  // the settings back. After a refusal the error text is shown and the caller still gets whatever
  // settings holds.
  EXPECT_TRUE(read_from(variables, settings, error)) << error;
  EXPECT_EQ(error, "");
  return settings;
}

void expect_defaults(const Settings& settings) {
  EXPECT_EQ(settings.display, DisplayChoice::automatic);
  EXPECT_EQ(settings.adapter, Adapter::vga);
  // Having no value is different from 0: a speed of 0 is what "max" gives, and 0 is also an
  // accepted value of HYPOTROCHOID_KEY_AFTER.
  EXPECT_EQ(settings.speed, std::nullopt);
  EXPECT_EQ(settings.screenshot, "");
  EXPECT_EQ(settings.key_after, std::nullopt);
}

TEST(Settings, NothingSetGivesTheDefaults) {
  expect_defaults(read_accepted({}));
}

TEST(Settings, OtherVariablesAreIgnored) {
  // Names must match exactly, in letter case and in length. HYPOTROCHOID_DISPLAY refuses "fast",
  // so taking either of the last two names for it would make the read fail.
  expect_defaults(read_accepted({{"DISPLAY", ":0"},
                                 {"HYPOTROCHOID", "none"},
                                 {"hypotrochoid_display", "fast"},
                                 {"HYPOTROCHOID_DISPLAYS", "fast"}}));
}

TEST(Settings, EmptyValuesCountAsUnset) {
  // These reach the reader as empty strings and not as null, so it has to take both for unset. An
  // empty speed, for one, must not be refused as a bad number.
  expect_defaults(read_accepted({{"HYPOTROCHOID_DISPLAY", ""},
                                 {"HYPOTROCHOID_ADAPTER", ""},
                                 {"HYPOTROCHOID_SPEED", ""},
                                 {"HYPOTROCHOID_SCREENSHOT", ""},
                                 {"HYPOTROCHOID_KEY_AFTER", ""}}));
}

// An accepted value's case is named after the value.
const auto by_value = [](const auto& info) { return testing_support::text_name(info.param.value); };

struct DisplayCase {
  const char* value;
  DisplayChoice choice;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class DisplayValues : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayValues, AreAccepted) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_DISPLAY", GetParam().value}});
  EXPECT_EQ(settings.display, GetParam().choice);
  EXPECT_EQ(settings.adapter, Adapter::vga);
}

// Letter case doesn't matter in a value, though it does in a variable's name: "Window" chooses the
// same as "window".
INSTANTIATE_TEST_SUITE_P(Table, DisplayValues,
                         testing::Values(DisplayCase{"window", DisplayChoice::window},
                                         DisplayCase{"terminal", DisplayChoice::terminal},
                                         DisplayCase{"none", DisplayChoice::none},
                                         DisplayCase{"Window", DisplayChoice::window},
                                         DisplayCase{"TERMINAL", DisplayChoice::terminal}),
                         by_value);

struct AdapterCase {
  const char* value;
  Adapter adapter;
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class AdapterValues : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterValues, AreAccepted) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_ADAPTER", GetParam().value}});
  EXPECT_EQ(settings.adapter, GetParam().adapter);
  EXPECT_EQ(settings.display, DisplayChoice::automatic);
}

// "ega" and "ega64" are different adapters, so a value has to be matched whole and not by its
// beginning.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterValues,
    testing::Values(AdapterCase{"vga", Adapter::vga}, AdapterCase{"ega", Adapter::ega},
                    AdapterCase{"ega64", Adapter::ega64}, AdapterCase{"cga", Adapter::cga},
                    AdapterCase{"none", Adapter::none}, AdapterCase{"VGA", Adapter::vga},
                    AdapterCase{"Ega64", Adapter::ega64}),
    by_value);

struct SpeedCase {
  const char* value;
  // 0 stands for "max". It can't come from a typed number, because "0" is among the refused
  // values.
  std::uint32_t dots_per_second;
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.value);
}

class SpeedValues : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedValues, AreAccepted) {
  const Settings settings = read_accepted({{"HYPOTROCHOID_SPEED", GetParam().value}});
  // Comparing with a filled optional makes an unset speed fail even in the cases that expect 0.
  EXPECT_EQ(settings.speed, std::optional<std::uint32_t>{GetParam().dots_per_second});
}

// 1 and 1000000000 are the ends of the accepted range, and both belong to it.
INSTANTIATE_TEST_SUITE_P(Table, SpeedValues,
                         testing::Values(SpeedCase{"max", 0}, SpeedCase{"1200", 1200},
                                         SpeedCase{"1", 1}, SpeedCase{"60", 60},
                                         SpeedCase{"1000000000", 1000000000}, SpeedCase{"MAX", 0}),
                         by_value);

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

// 18446744073709551615 is 2^64 - 1, the largest std::uint64_t, so there is no lower limit as there
// is for the speed. Unlike a speed, 0 is accepted as a number here.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyAfterValues,
    testing::Values(KeyAfterCase{"0", 0}, KeyAfterCase{"1", 1}, KeyAfterCase{"250", 250},
                    KeyAfterCase{"18446744073709551615", 18446744073709551615ULL}),
    by_value);

TEST(Settings, TheScreenshotNamePassesThroughAsItStands) {
  // Spaces inside a name stay, and a relative name isn't made absolute.
  for (const char* name : {"/tmp/shot.png", "relative name with spaces.png", "x"}) {
    EXPECT_EQ(read_accepted({{"HYPOTROCHOID_SCREENSHOT", name}}).screenshot, name);
  }
}

TEST(Settings, AllFourTogether) {
  // The values all differ from the defaults, so a setting lost while another one is read shows.
  const Settings settings = read_accepted({{"HYPOTROCHOID_DISPLAY", "terminal"},
                                           {"HYPOTROCHOID_ADAPTER", "cga"},
                                           {"HYPOTROCHOID_SPEED", "300"},
                                           {"HYPOTROCHOID_SCREENSHOT", "/tmp/a.png"}});
  EXPECT_EQ(settings.display, DisplayChoice::terminal);
  EXPECT_EQ(settings.adapter, Adapter::cga);
  EXPECT_EQ(settings.speed, std::optional<std::uint32_t>{300});
  EXPECT_EQ(settings.screenshot, "/tmp/a.png");
}

struct RefusedCase {
  const char* variable;
  const char* value;
  std::vector<const char*> accepted;  // each must be named in the error line
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.variable << "=" << testing_support::quoted(c.value);
}

class RefusedValues : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedValues, GiveOneLineNamingTheVariableTheValueAndTheAcceptedValues) {
  const RefusedCase& refused = GetParam();
  Settings settings;
  std::string error;
  // What settings holds after a refusal isn't checked, so nothing here promises that it is
  // unchanged.
  EXPECT_FALSE(read_from({{refused.variable, refused.value}}, settings, error));
  EXPECT_NE(error, "");
  // The error is one line without a line end, which leaves the caller to add its own when printing
  // it.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find(refused.variable), std::string::npos) << error;
  // The value must appear as it was given, so for " 1200" the leading space has to be in the
  // message too.
  EXPECT_NE(error.find(refused.value), std::string::npos) << error;
  for (const char* accepted : refused.accepted) {
    EXPECT_NE(error.find(accepted), std::string::npos) << accepted << " in: " << error;
  }
}

// These lists hold pieces to be found somewhere in the message, not its full wording. A newly
// accepted name belongs in its list here as well as in the table of accepted values.
const std::vector<const char*> display_names{"window", "terminal", "none"};
const std::vector<const char*> adapter_names{"vga", "ega", "ega64", "cga", "none"};
const std::vector<const char*> speed_names{"max", "1", "1000000000"};
const std::vector<const char*> key_after_names{"whole number", "0"};

// The numbers must be whole and plain: a sign, a space, a fraction, an exponent or trailing
// letters refuse them. 4294967296 is 2^32 and would become 0, meaning "max", if it were cut to 32
// bits. 18446744073709551616 is 2^64 and would likewise become an accepted 0 in 64 bits.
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
      // Cuts off the common prefix by its length alone, so HYPOTROCHOID_SPEED gives SPEED; a
      // variable shorter than the prefix would make substr throw. The variable is part of the
      // case's name because "fast" is refused for both the display and the speed, and names must
      // be unique within the suite.
      const std::string_view variable =
          std::string_view{info.param.variable}.substr(std::string_view{"HYPOTROCHOID_"}.size());
      return testing_support::text_name(variable) + "_" +
             testing_support::text_name(info.param.value);
    });

}  // namespace
