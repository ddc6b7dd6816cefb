// The table of displays, in the order tried when none is named.
#include <array>

#include "platform/displays/display.h"
#include "platform/displays/window_loader/window_loader.h"

namespace host {
namespace {

std::unique_ptr<Display> open_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                     std::string& why_not) {
  return open_window_display(streams, why_not);
}

// Tried in turn, the window goes through its own entry point, and what that puts in `notice`
// reaches the user through `open_display`.
std::unique_ptr<Display> try_window(const DisplayStreams& streams, Terminal& /*terminal*/,
                                    std::string& notice) {
  return try_window_display(streams, notice);
}

std::unique_ptr<Display> try_terminal(const DisplayStreams& streams, Terminal& terminal,
                                      std::string& /*notice*/) {
  // The terminal's reason stays in this local, so declining leaves the notice empty and an earlier
  // one stands.
  std::string why_not;
  return open_terminal_display(streams, terminal, why_not);
}

std::unique_ptr<Display> open_none(const DisplayStreams& /*streams*/, Terminal& /*terminal*/,
                                   std::string& /*why_not*/) {
  return open_none_display();
}

// Row order is the order of trial: "none" comes last because a kind that opens ends the search.
constexpr std::array<DisplayKind, 3> kinds{{
    {"window", "an SDL2 window, on a desktop", open_window, try_window},
    {"terminal", "the terminal that standard output writes to, when keys can be read from it",
     open_terminal_display, try_terminal},
    {"none", "nowhere: the screen is kept in memory, for scripts and screenshots", open_none,
     open_none},
}};

}  // namespace

std::span<const DisplayKind> display_kinds() {
  return kinds;
}

std::unique_ptr<Display> open_display(const DisplayKind* kind, const DisplayStreams& streams,
                                      Terminal& terminal, std::string& why_not) {
  if (kind != nullptr) {
    // A named kind has no fallback: if it declines, the caller gets null.
    return kind->open(streams, terminal, why_not);
  }
  why_not.clear();
  for (const DisplayKind& candidate : kinds) {
    std::string reason;
    if (auto display = candidate.try_in_turn(streams, terminal, reason)) {
      return display;  // what an earlier kind had to say is said all the same
    }
    // Only a non-empty reason replaces the last. If the window gives a notice, the terminal
    // declines silently and "none" opens, `why_not` still holds the window's notice.
    if (!reason.empty()) {
      why_not = reason;
    }
  }
  return nullptr;
}

}  // namespace host
