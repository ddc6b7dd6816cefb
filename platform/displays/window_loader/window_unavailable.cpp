// Stands in for the window display in a build without SDL2.
#include "platform/displays/display.h"
#include "platform/displays/window_loader/window_loader.h"

namespace host {

std::unique_ptr<Display> open_window_display(const DisplayStreams& /*streams*/,
                                             std::string& why_not) {
  why_not = "hypotrochoid: no window: this build has no window display (SDL2 was not found)";
  return nullptr;
}

// Chosen in turn, a build without a window display passes on in silence.
std::unique_ptr<Display> try_window_display(const DisplayStreams& /*streams*/,
                                            std::string& /*notice*/) {
  return nullptr;
}

}  // namespace host
