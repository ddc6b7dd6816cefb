// The window itself on the desktop: made hidden at the monitor's size, shown at the first size
// that fits the screen it opens on, full screen or not, and watched for its loss.
#pragma once

#include <SDL_video.h>

#include <memory>
#include <optional>

namespace host {

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;

namespace window_toplevel {

// A new window, hidden, resizable; null when SDL cannot make one.
WindowHandle make();
// What every window gets once its canvas is chosen: the least size it may be made, its icon,
// and (on X) the handlers that notice its loss.
void finish(SDL_Window* window);
// Shows the window for the first time, at the largest whole multiple of the monitor's frame
// that fits, with the window manager's frame around it, in the usable area of the screen it
// opens on, centred there.
void show_first(SDL_Window* window);

// Full screen on the desktop's own mode, and back to the window. Where no window manager acts on
// the request (a bare X server), the window itself is laid over the whole screen and put back
// where it was, as a manager would do it: SDL would take its own request as granted and draw
// for a size the window does not have.
class FullScreenSwitch {
 public:
  void toggle(SDL_Window* window);

 private:
  std::optional<SDL_Rect> windowed_;  // where the window was before it covered the screen
};

}  // namespace window_toplevel
}  // namespace host
