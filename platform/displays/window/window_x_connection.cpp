#include "platform/displays/window/window_x_connection.h"

// Xlib's types and constants only, for its handlers; SDL has Xlib loaded.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/system/break_request.h"

namespace host::window_x_connection {
namespace {

// Xlib's handlers take no context, and are the process's own: hence what they report to, kept
// here.
std::atomic<bool> lost_connection{false};
std::atomic<bool> destroyed_window{false};
std::atomic<unsigned long> watched_window{0};
// The connection whose exit handler returns: Xlib reads the handler before it reports the loss,
// so it must be in place before.
::Display* kept_display = nullptr;
XErrorHandler error_handler_before = nullptr;
bool handlers_installed = false;

// Since Xlib 1.7 a connection's exit handler may return: Xlib then marks the connection dead
// and returns to its caller. Looked up, as the module does not link Xlib itself.
using SetExitHandler = void (*)(::Display*, XIOErrorExitHandler, void*);
SetExitHandler set_exit_handler = nullptr;

void on_exit_after_loss(::Display* /*display*/, void* /*data*/) {
  lost_connection = true;
}

// Called by Xlib on any of the process's connections when it fails. On the window's own,
// whose exit handler returns, Xlib then returns to SDL.
int on_connection_lost(::Display* display) {
  lost_connection = true;
  if (display == kept_display && display != nullptr) {
    return 0;
  }
  // Any other connection (one SDL keeps for waking its waits, out of this module's reach; or
  // every one with an Xlib older than exit handlers) exits once this returns, and exit's
  // clean-up would call into the dead connection. The loss is a break, as the window's closing
  // is, and the break's handler ends the run, the picture unsaved, while this waits.
  request_break();
  for (;;) {
    ::pause();
  }
}

// SDL wakes its own wait for events by sending the window a message over a second connection
// to the X server. One sent as a key arrives just before the window is taken down can reach the
// server after the window has gone; the BadWindow error that comes back is harmless (SDL says
// as much), but as SDL closes that connection Xlib's default handler would end the program for
// it, with status 1. So that one error is let pass. An error about the watched window itself
// means another client destroyed it: the window is lost. Any other goes on to the handler
// before.
int on_error(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
    return 0;
  }
  const unsigned long window = watched_window;
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    destroyed_window = true;
    return 0;
  }
  return error_handler_before != nullptr ? error_handler_before(display, error) : 0;
}

}  // namespace

void install_handlers() {
  if (handlers_installed) {
    return;  // a window opened before put them in
  }
  // Xlib as SDL's loading brought it in: the module does not link it itself.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) {
    return;
  }
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(::dlsym(xlib, "XSetErrorHandler"))) {
    error_handler_before = set(on_error);
  }
  if (auto set = reinterpret_cast<SetIOErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"))) {
    set(on_connection_lost);
  }
  set_exit_handler = reinterpret_cast<SetExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler"));
  handlers_installed = true;
  ::dlclose(xlib);  // the reference this lookup took; SDL's keeps it loaded
}

void watch(void* display, unsigned long window) {
  watched_window = window;
  if (display != nullptr && set_exit_handler != nullptr) {
    kept_display = static_cast<::Display*>(display);
    set_exit_handler(kept_display, on_exit_after_loss, nullptr);
  }
}

bool connection_lost() {
  return lost_connection;
}

bool window_destroyed() {
  return destroyed_window;
}

void note_event(const void* event) {
  const auto& x_event = *static_cast<const XEvent*>(event);
  const unsigned long window = watched_window;
  if (x_event.type == DestroyNotify && window != 0 && x_event.xdestroywindow.window == window) {
    destroyed_window = true;
  }
}

}  // namespace host::window_x_connection
