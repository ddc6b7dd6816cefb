// Stands in for the window display in a build without SDL2.
#include "platform/displays/display.h"

namespace host {

std::unique_ptr<Display> open_window_display(const DisplayStreams& /*streams*/,
                                             std::string& why_not) {
  why_not = "hypotrochoid: no window: this build has no window display (SDL2 was not found)";
  return nullptr;
}

}  // namespace host
