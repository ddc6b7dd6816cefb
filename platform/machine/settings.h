// The host's settings, read from HYPOTROCHOID_ environment variables: which display shows the
// screen, which adapter the PC has, how fast the plot runs, where screenshots and recordings go,
// and a scripted key press.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"

namespace host {

struct Settings {
  const DisplayKind* display = nullptr;  // null: the first kind that can be had
  Adapter adapter = Adapter::vga;
  // Dots per second, 0 for as fast as it goes; unset, the display's own default.
  std::optional<std::uint32_t> speed;
  std::string screenshot;  // empty: none
  std::string recording;   // an animated GIF of the plot; empty: none
  // Batches of dots a frame of the recording; unset, enough for a tenth of a second as played.
  std::optional<std::uint32_t> recording_step;
  // How many times faster than it was drawn the recording plays.
  std::uint32_t recording_speedup = 1;
  // A scripted key press once this many batches have been drawn; unset, keys come from input.
  std::optional<std::uint64_t> key_after;
};

// A pace that HYPOTROCHOID_SPEED names by a word instead of a number.
struct NamedSpeed {
  std::string_view name;
  std::uint32_t dots_per_second;  // 0: as fast as it goes
  std::string_view description;
};

std::span<const NamedSpeed> named_speeds();

// The steps and speed-ups a recording takes.
constexpr std::uint32_t largest_recording_step = 1'000'000;
constexpr std::uint32_t largest_recording_speedup = 1000;

// The paces it takes as a number of dots per second.
constexpr std::uint32_t slowest_pace = 1;
constexpr std::uint32_t fastest_pace = 1'000'000'000;
// Unset, where the plot is shown it forms visibly, a batch a frame; unseen, it runs flat out.
constexpr std::uint32_t visible_pace = 1200;

using Environment = std::function<const char*(const char*)>;

// Fills `settings` from the environment. A value it does not know gives false and, in `error`,
// the line to report: the variable, its value and the values accepted.
bool read_settings(const Environment& environment, Settings& settings, std::string& error);

}  // namespace host
