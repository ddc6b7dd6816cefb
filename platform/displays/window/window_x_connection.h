// The window's X connection as the window display watches it: a connection lost (the X server
// gone, or the program's client killed, as xkill does) or the window destroyed by another client
// is the window lost, which the display ends the run on as on a closed window.
//
// Xlib's own handlers would print a message and call exit, whose clean-up calls back into the
// dead connection. On the window's connection these only take note, and let Xlib return to SDL,
// which then sees no more events; where Xlib cannot be let return, the loss is a break at once.
#pragma once

namespace host::window_x_connection {

// Puts the handlers in, once, before SDL starts: SDL puts back the handlers it found when it
// ends, so they stay in place. Does nothing where Xlib is not loaded (a Wayland session).
void install_handlers();

// The connection SDL draws the window on (an Xlib Display), and the window's own id: errors
// about the window then count as its loss, and the connection is kept usable after a loss.
void watch(void* display, unsigned long window);

// Whether the connection to the X server has been lost.
bool connection_lost();

// Whether another client destroyed the window (or an error said it is gone).
bool window_destroyed();

// Takes note of an X event (an XEvent) that SDL passed on, for the window's destruction.
void note_event(const void* event);

}  // namespace host::window_x_connection
