/*
 * Turns environment variables into a `Settings`, stopping at the first value it rejects. Values
 * that are words are looked up in tables whose rows have a `name`, and the same tables supply the
 * accepted values for the error line, so a new row is both recognised and listed. Values that are
 * numbers must be digits from end to end and are then checked against the limits in the header.
 */
#include "platform/machine/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string_view>

namespace host {
namespace {

// Values are names a user types: `VGA` is `vga`.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Folds only A to Z, so the result does not depend on the locale.
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The sizes are compared first because `std::equal` reads as many characters of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The row of `rows` that `value` names, or null.
template <class Row>
const Row* pick(std::string_view value, std::span<const Row> rows) {
  for (const Row& row : rows) {
    if (same_ignoring_case(value, row.name)) {
      return &row;
    }
  }
  return nullptr;
}

template <class Row>
std::string accepted(std::span<const Row> rows) {
  std::string list;
  for (const Row& row : rows) {
    if (!list.empty()) {
      list += ", ";
    }
    list += row.name;
  }
  return list;
}

// For `fast` as the speed the line ends "unknown value 'fast' of HYPOTROCHOID_SPEED; accepted:
// max, or dots per second from 1 to 1000000000". It has no line end; the caller adds one.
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

// The rate 0 lies below `slowest_pace`, so a typed 0 is refused and flat out can be had only by
// this name.
constexpr std::array<NamedSpeed, 1> speeds{{{"max", 0, "as fast as it goes"}}};

}  // namespace

std::span<const NamedSpeed> named_speeds() {
  return speeds;
}

namespace {

// The whole value as a number from `least` to `most`, or nothing.
std::optional<std::uint32_t> whole_number(std::string_view value, std::uint32_t least,
                                          std::uint32_t most) {
  std::uint32_t number = 0;
  const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), number);
  // `from_chars` stops at the first character that is no digit, so `12x` reads as 12 and only the
  // test of `end` refuses it. A value past 32 bits, such as 4294967296, shows in `status`.
  if (status != std::errc{} || end != value.data() + value.size() || number < least ||
      number > most) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

bool read_settings(const Environment& environment, Settings& settings, std::string& error) {
  // An empty variable counts as unset, as it does for most programs.
  const auto value_of = [&](const char* name) -> std::string_view {
    const char* value = environment(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
  };

  // Starting from the defaults means nothing set earlier in the caller's object survives; after a
  // failure the settings read before the bad value stay filled in.
  settings = Settings{};
  if (const auto value = value_of("HYPOTROCHOID_DISPLAY"); !value.empty()) {
    settings.display = pick(value, display_kinds());
    if (settings.display == nullptr) {
      error = unknown("HYPOTROCHOID_DISPLAY", value, accepted(display_kinds()));
      return false;
    }
  }
  if (const auto value = value_of("HYPOTROCHOID_ADAPTER"); !value.empty()) {
    const AdapterDescription* adapter = pick(value, adapters());
    if (adapter == nullptr) {
      error = unknown("HYPOTROCHOID_ADAPTER", value, accepted(adapters()));
      return false;
    }
    settings.adapter = adapter->adapter;
  }
  if (const auto value = value_of("HYPOTROCHOID_SPEED"); !value.empty()) {
    std::uint32_t dots = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), dots);
    // Names are tried first, and for a word such as `max` the failed number conversion above is
    // simply passed over.
    if (const NamedSpeed* named = pick(value, named_speeds())) {
      settings.speed = named->dots_per_second;
    } else if (status == std::errc{} && end == value.data() + value.size() &&
               dots >= slowest_pace && dots <= fastest_pace) {
      settings.speed = dots;
    } else {
      error = unknown("HYPOTROCHOID_SPEED", value,
                      accepted(named_speeds()) + ", or dots per second from " +
                          std::to_string(slowest_pace) + " to " + std::to_string(fastest_pace));
      return false;
    }
  }
  if (const auto value = value_of("HYPOTROCHOID_KEY_AFTER"); !value.empty()) {
    std::uint64_t batches = 0;
    const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), batches);
    if (status != std::errc{} || end != value.data() + value.size()) {
      error = unknown("HYPOTROCHOID_KEY_AFTER", value, "a whole number of batches, 0 or more");
      return false;
    }
    // 0 is accepted and differs from unset: it is a stored value, while an unset variable leaves
    // the optional empty.
    settings.key_after = batches;
  }
  // File names are taken as they stand; unset gives an empty string, which means no file.
  settings.screenshot = std::string{value_of("HYPOTROCHOID_SCREENSHOT")};
  settings.recording = std::string{value_of("HYPOTROCHOID_RECORD")};
  if (const auto value = value_of("HYPOTROCHOID_RECORD_STEP"); !value.empty()) {
    const auto step = whole_number(value, 1, largest_recording_step);
    if (!step) {
      error = unknown(
          "HYPOTROCHOID_RECORD_STEP", value,
          "a whole number of batches a frame from 1 to " + std::to_string(largest_recording_step));
      return false;
    }
    settings.recording_step = *step;
  }
  if (const auto value = value_of("HYPOTROCHOID_RECORD_SPEEDUP"); !value.empty()) {
    const auto speedup = whole_number(value, 1, largest_recording_speedup);
    if (!speedup) {
      error = unknown("HYPOTROCHOID_RECORD_SPEEDUP", value,
                      "a whole factor from 1 to " + std::to_string(largest_recording_speedup));
      return false;
    }
    settings.recording_speedup = *speedup;
  }
  return true;
}

}  // namespace host
