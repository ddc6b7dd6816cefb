#include "platform/displays/window/window_icon.h"

#include <SDL_syswm.h>
// Xlib's types only; SDL has it loaded.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstddef>
#include <vector>

#include "platform/displays/window/window_icon_images.h"

namespace host::window_icon {
namespace {

// Sets _NET_WM_ICON on the window's X connection; false where that cannot be done.
bool set_through_x(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  // Xlib as SDL's loading brought it in: the module does not link it itself.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) {
    return false;
  }
  using InternAtom = Atom (*)(::Display*, const char*, Bool);
  using ChangeProperty =
      int (*)(::Display*, Window, Atom, Atom, int, int, const unsigned char*, int);
  const auto intern_atom = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
  const auto change_property = reinterpret_cast<ChangeProperty>(::dlsym(xlib, "XChangeProperty"));
  bool set = false;
  if (intern_atom != nullptr && change_property != nullptr) {
    ::Display* display = info.info.x11.display;
    // Xlib takes a property of 32-bit items as an array of longs.
    const std::span<const std::uint32_t> items = images();
    const std::vector<long> property(items.begin(), items.end());
    change_property(display, info.info.x11.window, intern_atom(display, "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()),
                    static_cast<int>(property.size()));
    set = true;
  }
  ::dlclose(xlib);  // the reference this lookup took; SDL's keeps it loaded
  return set;
}

}  // namespace

std::span<const std::uint32_t> images() {
  return {window_icon_images::images, window_icon_images::images_length};
}

Image largest() {
  Image best{0, 0, {}};
  std::span<const std::uint32_t> rest = images();
  while (rest.size() >= 2) {
    const auto width = static_cast<int>(rest[0]);
    const auto height = static_cast<int>(rest[1]);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rest.size() - 2 < count) {
      break;
    }
    if (width * height > best.width * best.height) {
      best = Image{width, height, rest.subspan(2, count)};
    }
    rest = rest.subspan(2 + count);
  }
  return best;
}

void set_on(SDL_Window* window) {
  if (set_through_x(window)) {
    return;
  }
  const Image icon = largest();
  if (icon.width <= 0) {
    return;
  }
  // SDL copies the pixels; it only reads them here.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.argb.data()), icon.width, icon.height, 32,
      icon.width * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

}  // namespace host::window_icon
