// The host's settings, read from HYPOTROCHOID_ environment variables: which display shows the
// screen, which adapter the PC has, how fast the plot runs, where screenshots go, and a scripted
// key press.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"

namespace host {

struct Settings {
  DisplayChoice display = DisplayChoice::automatic;
  Adapter adapter = Adapter::vga;
  // Dots per second, 0 for as fast as it goes; unset, the display's own default.
  std::optional<std::uint32_t> speed;
  std::string screenshot;  // empty: none
  // A scripted key press once this many batches have been drawn; unset, keys come from input.
  std::optional<std::uint64_t> key_after;
};

using Environment = std::function<const char*(const char*)>;

// Fills `settings` from the environment. A value it does not know gives false and, in `error`,
// the line to report: the variable, its value and the values accepted.
bool read_settings(const Environment& environment, Settings& settings, std::string& error);

}  // namespace host
