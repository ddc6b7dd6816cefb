/*
 * Opens the first display that is willing from a fixed table: a named choice skips every other
 * entry, while `automatic` falls through each refusal to the next, down to the display that shows
 * nothing.
 */
#include <array>

#include "platform/display.h"

namespace host {
namespace {

using Opener = std::unique_ptr<Display> (*)(const DisplayStreams&, std::string&);

struct Driver {
  DisplayChoice choice;
  Opener open;
};

std::unique_ptr<Display> open_none(const DisplayStreams& /*streams*/, std::string& /*why_not*/) {
  return open_none_display();
}

// In the order tried when no display is named.
constexpr std::array<Driver, 3> drivers{{
    {DisplayChoice::window, open_window_display},
    {DisplayChoice::terminal, open_terminal_display},
    {DisplayChoice::none, open_none},
}};

}  // namespace

std::unique_ptr<Display> open_display(DisplayChoice choice, const DisplayStreams& streams,
                                      std::string& why_not) {
  for (const Driver& driver : drivers) {
    if (choice != DisplayChoice::automatic && choice != driver.choice) {
      continue;
    }
    std::string reason;
    if (auto display = driver.open(streams, reason)) {
      // An earlier driver may have declined and left its reason here, so success wipes it.
      why_not.clear();
      return display;
    }
    why_not = reason;
  }
  return nullptr;
}

}  // namespace host
