// Whether a window manager on the window's X server acts on a request for full screen (as
// extended window manager hints have it). On a bare X server (a kiosk, a test's virtual
// screen, a session whose manager has gone) no one does: SDL would then take its own request
// as granted and draw for a size the window does not have.
#pragma once

namespace host::window_x_manager {

// `display` is the connection SDL draws the window on (an Xlib Display).
bool takes_full_screen(void* display);

}  // namespace host::window_x_manager
