#include "platform/displays/window/window_toplevel.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/displays/window/window_icon.h"
#include "platform/displays/window/window_layout.h"
#include "platform/displays/window/window_x_connection.h"

namespace host::window_toplevel {
namespace {

// On X, the window's connection and id go to the handlers that notice their loss, and the X
// events that SDL does not turn into its own come too, for the window's destruction.
void watch_for_loss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  window_x_connection::watch(info.info.x11.display, info.info.x11.window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

}  // namespace

WindowHandle make() {
  return WindowHandle{
      SDL_CreateWindow("hypotrochoid", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       window_layout::monitor_frame.width, window_layout::monitor_frame.height,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)};
}

void finish(SDL_Window* window) {
  SDL_SetWindowMinimumSize(window, window_layout::monitor_frame.width / 4,
                           window_layout::monitor_frame.height / 4);
  window_icon::set_on(window);
  watch_for_loss(window);
}

void show_first(SDL_Window* window) {
  SDL_Rect usable{};
  const int index = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) {
    usable =
        SDL_Rect{0, 0, window_layout::monitor_frame.width, window_layout::monitor_frame.height};
  }
  const window_layout::Size size = window_layout::first_window_size({usable.w, usable.h});
  SDL_SetWindowSize(window, size.width, size.height);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(index),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(index));
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
}

void toggle_fullscreen(SDL_Window* window) {
  const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace host::window_toplevel
