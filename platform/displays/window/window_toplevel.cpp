#include "platform/displays/window/window_toplevel.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/displays/window/window_icon.h"
#include "platform/displays/window/window_layout.h"
#include "platform/displays/window/window_x_connection.h"
#include "platform/displays/window/window_x_manager.h"

namespace host::window_toplevel {
namespace {

// The window's X connection and id; null on another window system.
std::optional<SDL_SysWMinfo> x_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return info;
}

// On X, the window's connection and id go to the handlers that notice their loss, and the X
// events that SDL does not turn into its own come too, for the window's destruction.
void watch_for_loss(SDL_Window* window) {
  if (const std::optional<SDL_SysWMinfo> info = x_window(window)) {
    window_x_connection::watch(info->info.x11.display, info->info.x11.window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
}

void place(SDL_Window* window, const window_layout::Frame& where) {
  SDL_SetWindowSize(window, where.width, where.height);
  SDL_SetWindowPosition(window, where.x, where.y);
}

int display_of(SDL_Window* window) {
  return std::max(0, SDL_GetWindowDisplayIndex(window));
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
  if (SDL_GetDisplayUsableBounds(display_of(window), &usable) != 0) {
    usable =
        SDL_Rect{0, 0, window_layout::monitor_frame.width, window_layout::monitor_frame.height};
  }
  const window_layout::Frame area{usable.x, usable.y, usable.w, usable.h};
  const window_layout::Frame unframed = window_layout::first_window_place(area, {0, 0, 0, 0});
  place(window, unframed);
  SDL_ShowWindow(window);
  // A window manager's frame is known once the window is on the desktop, which SDL waits for:
  // the manager has said its sides by then, in an event SDL reads as it takes the next ones
  // (taken into SDL's queue, not handled, so no key is lost).
  SDL_PumpEvents();
  window_layout::Borders borders{};
  if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom,
                               &borders.right) == 0) {
    const window_layout::Frame framed = window_layout::first_window_place(area, borders);
    if (framed.x != unframed.x || framed.y != unframed.y || framed.width != unframed.width) {
      place(window, framed);
    }
  }
  SDL_RaiseWindow(window);
}

void FullScreenSwitch::toggle(SDL_Window* window) {
  if (windowed_) {
    SDL_SetWindowSize(window, windowed_->w, windowed_->h);
    SDL_SetWindowPosition(window, windowed_->x, windowed_->y);
    windowed_.reset();
    return;
  }
  const std::optional<SDL_SysWMinfo> x = x_window(window);
  SDL_Rect screen{};
  if (x && !window_x_manager::takes_full_screen(x->info.x11.display) &&
      (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0 &&
      SDL_GetDisplayBounds(display_of(window), &screen) == 0) {
    SDL_Rect windowed{};
    SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
    SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    windowed_ = windowed;
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    SDL_RaiseWindow(window);
    return;
  }
  const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace host::window_toplevel
