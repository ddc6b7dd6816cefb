#include "platform/displays/window/window_x_manager.h"

// Xlib's types only: its functions are looked up in the library SDL loaded, as the module does
// not link it itself.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace host::window_x_manager {
namespace {

struct Xlib {
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XGetWindowProperty) get_window_property = nullptr;
  decltype(&XDefaultRootWindow) default_root_window = nullptr;
  decltype(&XFree) free = nullptr;
};

bool look_up(Xlib& xlib) {
  void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) {
    return false;
  }
  xlib.intern_atom = reinterpret_cast<decltype(xlib.intern_atom)>(::dlsym(library, "XInternAtom"));
  xlib.get_window_property =
      reinterpret_cast<decltype(xlib.get_window_property)>(::dlsym(library, "XGetWindowProperty"));
  xlib.default_root_window =
      reinterpret_cast<decltype(xlib.default_root_window)>(::dlsym(library, "XDefaultRootWindow"));
  xlib.free = reinterpret_cast<decltype(xlib.free)>(::dlsym(library, "XFree"));
  ::dlclose(library);  // the reference this lookup took; SDL's keeps it loaded
  return xlib.intern_atom != nullptr && xlib.get_window_property != nullptr &&
         xlib.default_root_window != nullptr && xlib.free != nullptr;
}

// The root window's property `name` as a list of 32-bit items (atoms or windows), through `use`.
template <typename Use>
bool with_root_property(const Xlib& xlib, ::Display* display, const char* name, Atom type,
                        Use use) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = xlib.intern_atom(display, name, True);
  if (property == None ||
      xlib.get_window_property(display, xlib.default_root_window(display), property, 0, 1024, False,
                               type, &actual_type, &format, &count, &after, &data) != Success) {
    return false;
  }
  bool found = false;
  if (data != nullptr && actual_type == type && format == 32) {
    // Xlib hands 32-bit items as longs.
    found = use(reinterpret_cast<const unsigned long*>(data), count);
  }
  if (data != nullptr) {
    xlib.free(data);
  }
  return found;
}

}  // namespace

bool takes_full_screen(void* display) {
  Xlib xlib;
  if (display == nullptr || !look_up(xlib)) {
    return true;  // not for this module to tell: SDL's own request stands
  }
  auto* x = static_cast<::Display*>(display);
  const bool manager_runs = with_root_property(
      xlib, x, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
      [](const unsigned long* /*items*/, unsigned long count) { return count > 0; });
  const Atom full_screen = xlib.intern_atom(x, "_NET_WM_STATE_FULLSCREEN", True);
  return manager_runs && full_screen != None &&
         with_root_property(xlib, x, "_NET_SUPPORTED", XA_ATOM,
                            [full_screen](const unsigned long* items, unsigned long count) {
                              for (unsigned long i = 0; i < count; ++i) {
                                if (items[i] == full_screen) {
                                  return true;
                                }
                              }
                              return false;
                            });
}

}  // namespace host::window_x_manager
