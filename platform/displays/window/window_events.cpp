/*
 * Takes SDL events off the queue on the calling thread and turns each into at most a few Listener
 * calls. Both entry points pass events through one dispatcher, which keeps no state between them.
 * Raw X11 events go to window_x_connection instead of the listener.
 */
#include "platform/displays/window/window_events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "platform/displays/window/window_keys.h"
#include "platform/displays/window/window_x_connection.h"

namespace host::window_events {
namespace {

void handle_window_event(const SDL_WindowEvent& event, Listener& listener) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      listener.closed();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      listener.redraw();
      break;
    default:
      break;
  }
}

void handle_key_down(const SDL_KeyboardEvent& event, Listener& listener) {
  const window_keys::Press press = window_keys::translate_key_down(event.keysym);
  switch (press.meaning) {
    case window_keys::Meaning::nothing:
      break;
    // The character of a printable key arrives later as SDL_TEXTINPUT, so typing it here too would
    // enter it twice.
    case window_keys::Meaning::key:
      listener.typed(press.character);
      break;
    case window_keys::Meaning::toggle_fullscreen:
      // Auto-repeat is ignored, or holding the chord would keep flipping the mode.
      if (event.repeat == 0) {
        listener.toggle_fullscreen();
      }
      break;
    case window_keys::Meaning::break_program:
      listener.break_asked();
  }
}

void handle(const SDL_Event& event, Listener& listener) {
  switch (event.type) {
    case SDL_QUIT:
      // SDL follows the last window's close event with a quit, so one closing can call closed()
      // twice.
      listener.closed();
      break;
    case SDL_WINDOWEVENT:
      handle_window_event(event.window, listener);
      break;
    case SDL_KEYDOWN:
      handle_key_down(event.key, listener);
      break;
    case SDL_SYSWMEVENT:
      // The msg union holds an X11 event only under this subsystem.
      if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        window_x_connection::note_event(&event.syswm.msg->msg.x11.event);
      }
      break;
    case SDL_TEXTINPUT:
      // One event may carry several characters; U+20AC, being above 0xFF, is typed as 0.
      window_keys::for_each_typed_character(
          event.text.text, [&listener](int character) { listener.typed(character); });
      break;
    default:
      break;
  }
}

}  // namespace

void take_waiting(Listener& listener) {
  SDL_Event event;
  while (!listener.gone() && SDL_PollEvent(&event) == 1) {
    handle(event, listener);
  }
}

void wait(Listener& listener, std::chrono::milliseconds timeout) {
  SDL_Event event;
  // A deadline already past gives a negative timeout, and SDL takes -1 as waiting without limit;
  // -5 ms becomes 1.
  const auto milliseconds = std::max(timeout, std::chrono::milliseconds{1}).count();
  if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) == 1) {
    handle(event, listener);
    take_waiting(listener);
  }
}

}  // namespace host::window_events
