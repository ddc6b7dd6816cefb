// The module's entry: SDL's video started, the window made hidden and its canvas chosen, so
// that a window that cannot be had is known before the program starts.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/displays/window/window_canvas_choice.h"
#include "platform/displays/window/window_display.h"
#include "platform/displays/window/window_module.h"
#include "platform/displays/window/window_quiet_error.h"
#include "platform/displays/window/window_toplevel.h"
#include "platform/displays/window/window_video.h"

namespace host {
namespace {

std::unique_ptr<Display> open_window(std::string& why_not) {
  const QuietStandardError quiet;
  std::unique_ptr<SdlVideo> video = start_video(why_not);
  if (!video) {
    return nullptr;
  }
  WindowHandle window = window_toplevel::make();
  if (!window) {
    why_not = "hypotrochoid: no window: " + sdl_error("cannot create the window");
    return nullptr;
  }
  std::unique_ptr<WindowCanvas> canvas = make_canvas(window);
  if (!window || !canvas) {
    why_not = "hypotrochoid: no window: " + sdl_error("cannot draw in the window");
    return nullptr;
  }
  window_toplevel::finish(window.get());
  return make_window_display(std::move(video), std::move(window), std::move(canvas));
}

}  // namespace

// The module's one exported symbol; everything else in it is hidden.
extern "C" [[gnu::visibility("default")]] Display* hypotrochoid_open_window(
    const DisplayStreams* /*streams*/, char* why_not, std::size_t why_not_size) {
  const auto say = [&](std::string_view reason) {
    if (why_not_size > 0) {
      const std::size_t length = std::min(reason.size(), why_not_size - 1);
      reason.copy(why_not, length);
      why_not[length] = '\0';
    }
  };
  // No exception crosses into the program: memory short of what the window needs is one more
  // reason not to have one.
  try {
    std::string reason;
    std::unique_ptr<Display> display = open_window(reason);
    if (!display) {
      say(reason);
    }
    return display.release();
  } catch (const std::bad_alloc&) {
    say("hypotrochoid: no window: not enough memory");
    return nullptr;
  }
}

}  // namespace host
