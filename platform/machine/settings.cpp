/*
 * Turns environment variables into Settings, starting from the defaults so that an unset or empty
 * variable leaves its field alone. Names are looked up without regard to case in tables that pair
 * them with choices, and the same tables supply the accepted values for an error line. The
 * variables are read in turn and the first bad one ends the reading with false, so the settings
 * then hold only what was read before it.
 */
#include "platform/machine/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace host {
namespace {

// Values are names a user types: `VGA` is `vga`.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Folds only A to Z, so the result does not depend on the locale.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

template <class T, std::size_t N>
bool pick(std::string_view value, const std::array<std::pair<std::string_view, T>, N>& names,
          T& result) {
  for (const auto& [name, choice] : names) {
    if (same_ignoring_case(value, name)) {
      result = choice;
      return true;
    }
  }
  return false;
}

template <class T, std::size_t N>
std::string accepted(const std::array<std::pair<std::string_view, T>, N>& names) {
  std::string list;
  for (const auto& [name, choice] : names) {
    if (!list.empty()) {
      list += ", ";
    }
    list += name;
  }
  return list;
}

std::string unknown(std::string_view variable, std::string_view value,
                    std::string_view accepted_values) {
  std::string line = "hypotrochoid: unknown value '";
  line += value;
  line += "' of ";
  line += variable;
  line += "; accepted: ";
  line += accepted_values;
  return line;
}

constexpr std::uint32_t fastest_pace = 1'000'000'000;

}  // namespace

bool read_settings(const Environment& environment, Settings& settings, std::string& error) {
  static constexpr std::array<std::pair<std::string_view, DisplayChoice>, 3> displays{{
      {"window", DisplayChoice::window},
      {"terminal", DisplayChoice::terminal},
      {"none", DisplayChoice::none},
  }};
  static constexpr std::array<std::pair<std::string_view, Adapter>, 5> adapters{{
      {"vga", Adapter::vga},
      {"ega", Adapter::ega},
      {"ega64", Adapter::ega64},
      {"cga", Adapter::cga},
      {"none", Adapter::none},
  }};

  // An empty variable counts as unset, as it does for most programs.
  const auto value_of = [&](const char* name) -> std::string_view {
    // A string_view may not be built from a null pointer, so an unset variable is turned into an
    // empty view first.
    const char* value = environment(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
  };

  settings = Settings{};
  if (const auto value = value_of("HYPOTROCHOID_DISPLAY"); !value.empty()) {
    if (!pick(value, displays, settings.display)) {
      error = unknown("HYPOTROCHOID_DISPLAY", value, accepted(displays));
      return false;
    }
  }
  if (const auto value = value_of("HYPOTROCHOID_ADAPTER"); !value.empty()) {
    if (!pick(value, adapters, settings.adapter)) {
      error = unknown("HYPOTROCHOID_ADAPTER", value, accepted(adapters));
      return false;
    }
  }
  if (const auto value = value_of("HYPOTROCHOID_SPEED"); !value.empty()) {
    std::uint32_t dots = 0;
    // The status and the stopping place are both tested below: `500x` yields 500 but stops before
    // the x, and 5000000000 does not fit in 32 bits. A typed `0` is refused, so that unlimited
    // speed, stored as 0, is asked for only as `max`.
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), dots);
    if (same_ignoring_case(value, "max")) {
      settings.speed = 0;
    } else if (status == std::errc{} && end == value.data() + value.size() && dots > 0 &&
               dots <= fastest_pace) {
      settings.speed = dots;
    } else {
      error = unknown("HYPOTROCHOID_SPEED", value,
                      "max, or dots per second from 1 to " + std::to_string(fastest_pace));
      return false;
    }
  }
  if (const auto value = value_of("HYPOTROCHOID_KEY_AFTER"); !value.empty()) {
    std::uint64_t batches = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), batches);
    // Zero is accepted here, unlike for the speed; the optional field keeps it distinct from
    // unset. A minus sign fails, as from_chars takes none for an unsigned type.
    if (status != std::errc{} || end != value.data() + value.size()) {
      error = unknown("HYPOTROCHOID_KEY_AFTER", value, "a whole number of batches, 0 or more");
      return false;
    }
    settings.key_after = batches;
  }
  // Any text is accepted: whether a file can be written there is found out only when a screenshot
  // is taken.
  settings.screenshot = std::string{value_of("HYPOTROCHOID_SCREENSHOT")};
  return true;
}

}  // namespace host
