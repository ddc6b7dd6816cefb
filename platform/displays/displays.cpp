// The table of displays, in the order tried when none is named.
#include <array>

#include "platform/displays/display.h"

namespace host {
namespace {

std::unique_ptr<Display> open_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                     std::string& why_not) {
  return open_window_display(streams, why_not);
}

std::unique_ptr<Display> open_none(const DisplayStreams& /*streams*/, Terminal& /*terminal*/,
                                   std::string& /*why_not*/) {
  return open_none_display();
}

constexpr std::array<DisplayKind, 3> kinds{{
    {"window", "an SDL2 window, on a desktop", open_window},
    {"terminal", "the terminal that standard output writes to, when keys can be read from it",
     open_terminal_display},
    {"none", "nowhere: the screen is kept in memory, for scripts and screenshots", open_none},
}};

}  // namespace

std::span<const DisplayKind> display_kinds() {
  return kinds;
}

std::unique_ptr<Display> open_display(const DisplayKind* kind, const DisplayStreams& streams,
                                      Terminal& terminal, std::string& why_not) {
  if (kind != nullptr) {
    return kind->open(streams, terminal, why_not);
  }
  for (const DisplayKind& candidate : kinds) {
    std::string reason;
    if (auto display = candidate.open(streams, terminal, reason)) {
      return display;
    }
    why_not = reason;
  }
  return nullptr;
}

}  // namespace host
