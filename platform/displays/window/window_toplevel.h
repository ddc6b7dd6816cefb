// The window itself on the desktop: made hidden at the monitor's size, shown at the first size
// that fits the screen it opens on, full screen or not, and watched for its loss.
#pragma once

#include <SDL_video.h>

#include <memory>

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
// that fits the usable area of the screen it opens on, centred there.
void show_first(SDL_Window* window);
// Full screen on the desktop's own mode, or back to the window.
void toggle_fullscreen(SDL_Window* window);

}  // namespace window_toplevel
}  // namespace host
