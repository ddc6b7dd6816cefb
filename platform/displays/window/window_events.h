// The window's events, taken from SDL and handed on by what they mean to the display: a key
// typed, the window to draw again, full screen asked for or left, the window closed, a break.
#pragma once

#include <chrono>

namespace host::window_events {

class Listener {
 public:
  virtual ~Listener() = default;
  // A key that gives the program a character (its code, 1 to 255).
  virtual void typed(int character) = 0;
  // The window was exposed, resized or restored: its picture is to be drawn afresh.
  virtual void redraw() = 0;
  virtual void toggle_fullscreen() = 0;
  // Its close button, or the desktop's session asking it to go.
  virtual void closed() = 0;
  // Ctrl+C in the window.
  virtual void break_asked() = 0;
  // Whether no more events are to be taken: the window has gone from under the program.
  virtual bool gone() = 0;
};

// Hands on every event that is waiting, until none is left or the listener is gone.
void take_waiting(Listener& listener);
// Waits up to `timeout` (at least a millisecond) for an event, then hands on it and every other
// that is waiting.
void wait(Listener& listener, std::chrono::milliseconds timeout);

}  // namespace host::window_events
