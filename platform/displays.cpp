#include <array>

#include "platform/display.h"

namespace host {
namespace {

using Opener = std::unique_ptr<Display> (*)(const StreamKinds&, std::string&);

struct Driver {
  DisplayChoice choice;
  const char* name;
  Opener open;
};

std::unique_ptr<Display> open_window(const StreamKinds& /*streams*/, std::string& why_not) {
  why_not = "hypotrochoid: no window: this build has no window display";
  return nullptr;
}

std::unique_ptr<Display> open_terminal(const StreamKinds& streams, std::string& why_not) {
  if (!streams.input_terminal || !streams.output_terminal) {
    why_not = "hypotrochoid: no terminal: standard input and output are not both terminals";
    return nullptr;
  }
  why_not = "hypotrochoid: no terminal: this build has no terminal display";
  return nullptr;
}

std::unique_ptr<Display> open_none(const StreamKinds& /*streams*/, std::string& /*why_not*/) {
  return open_none_display();
}

// In the order tried when no display is named.
constexpr std::array<Driver, 3> drivers{{
    {DisplayChoice::window, "window", open_window},
    {DisplayChoice::terminal, "terminal", open_terminal},
    {DisplayChoice::none, "none", open_none},
}};

}  // namespace

std::unique_ptr<Display> open_display(DisplayChoice choice, const StreamKinds& streams,
                                      std::string& why_not) {
  for (const Driver& driver : drivers) {
    if (choice != DisplayChoice::automatic && choice != driver.choice) {
      continue;
    }
    std::string reason;
    if (auto display = driver.open(streams, reason)) {
      why_not.clear();
      return display;
    }
    why_not = reason;
  }
  return nullptr;
}

}  // namespace host
