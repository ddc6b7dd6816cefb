// The table of displays, in the order tried when none is named.
#include <array>

#include "platform/displays/display.h"

namespace host {
namespace {

using Opener = std::unique_ptr<Display> (*)(const DisplayStreams&, Terminal&, std::string&);

struct Driver {
  DisplayChoice choice;
  Opener open;
};

std::unique_ptr<Display> open_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                     std::string& why_not) {
  return open_window_display(streams, why_not);
}

std::unique_ptr<Display> open_none(const DisplayStreams& /*streams*/, Terminal& /*terminal*/,
                                   std::string& /*why_not*/) {
  return open_none_display();
}

constexpr std::array<Driver, 3> drivers{{
    {DisplayChoice::window, open_window},
    {DisplayChoice::terminal, open_terminal_display},
    {DisplayChoice::none, open_none},
}};

}  // namespace

OpenedDisplay open_display(DisplayChoice choice, const DisplayStreams& streams,
                           Terminal& terminal) {
  OpenedDisplay opened;
  for (const Driver& driver : drivers) {
    if (choice != DisplayChoice::automatic && choice != driver.choice) {
      continue;
    }
    std::string reason;
    if (auto display = driver.open(streams, terminal, reason)) {
      return OpenedDisplay{std::move(display), {}};
    }
    opened.why_not = reason;
  }
  return opened;
}

}  // namespace host
