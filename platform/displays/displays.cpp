// The table of displays, in the order tried when none is named.
#include <array>

#include "platform/displays/display.h"
#include "platform/displays/window_loader/window_loader.h"

namespace host {
namespace {

using Opener = std::unique_ptr<Display> (*)(const DisplayStreams&, Terminal&, std::string&);

struct Driver {
  DisplayChoice choice;
  Opener open;
  // Tried in turn, when none is named: null where the display cannot be had here, with only
  // what the user must hear of even so (a broken installation), not every reason.
  Opener try_in_turn;
};

std::unique_ptr<Display> open_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                     std::string& why_not) {
  return open_window_display(streams, why_not);
}

std::unique_ptr<Display> try_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                    std::string& notice) {
  return try_window_display(streams, notice);
}

std::unique_ptr<Display> try_terminal(const DisplayStreams& streams, Terminal& terminal,
                                      std::string& /*notice*/) {
  std::string why_not;
  return open_terminal_display(streams, terminal, why_not);
}

std::unique_ptr<Display> open_none(const DisplayStreams& /*streams*/, Terminal& /*terminal*/,
                                   std::string& /*why_not*/) {
  return open_none_display();
}

constexpr std::array<Driver, 3> drivers{{
    {DisplayChoice::window, open_window, try_window},
    {DisplayChoice::terminal, open_terminal_display, try_terminal},
    {DisplayChoice::none, open_none, open_none},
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
    const Opener open = choice == DisplayChoice::automatic ? driver.try_in_turn : driver.open;
    if (auto display = open(streams, terminal, reason)) {
      // Tried in turn, what an earlier display had to say is said all the same.
      return OpenedDisplay{std::move(display), driver.choice, std::move(opened.why_not)};
    }
    if (!reason.empty()) {
      opened.why_not = reason;
    }
  }
  return opened;
}

}  // namespace host
