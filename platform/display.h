// A display shows the screen and may have a keyboard of its own: the stand-in for the PC's
// monitor. The services draw into the screen; a display only shows it and reports keys.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace host {

class Screen;

// Where text written to a standard stream goes while a graphics mode is set.
struct TextRoute {
  bool to_stream;
  bool to_screen;
};

// The standard streams, as a display finds them when it is opened.
struct DisplayStreams {
  int input;
  int output;
  int error;
  bool input_terminal;
  bool output_terminal;
  bool error_terminal;
};

class Display {
 public:
  virtual ~Display() = default;

  // A graphics mode has been set, or the start-up mode restored (the screen has no picture).
  virtual void mode_changed(const Screen& screen) = 0;
  // Called at every key test and before input is awaited: show what changed if a frame is due,
  // take the events that have come.
  virtual void update(const Screen& screen) = 0;
  // Where text for a standard stream that is (or is not) a terminal goes in a graphics mode.
  virtual TextRoute route_text(bool stream_is_terminal) const = 0;
  // Whether anyone sees the screen; an unseen plot runs flat out by default.
  virtual bool visible() const { return true; }

  // A keyboard of the display's own, used when standard input is a terminal.
  virtual bool has_keyboard() const { return false; }
  // Whether a key has been pressed and not yet read. Never waits.
  virtual bool key_pending() { return false; }
  // Waits for a key, showing the screen meanwhile, and reads it: its character, 0 for a key
  // that gives none, or -1 once the display can give no more keys.
  virtual int read_key(const Screen& /*screen*/) { return -1; }

  // The program is ending after a fault with a graphics mode set: keep the picture in view
  // until a key, then leave `report` (the fault's report) where the user can still read it.
  virtual void hold(const Screen& /*screen*/, std::string_view /*report*/) {}
  // Puts the terminal back as it was found. Safe in a signal handler.
  virtual void restore_terminal() const noexcept {}
};

// Opens the display that the settings ask for (trying window, terminal and none in turn when
// none is named). A display that cannot be had gives nullptr and, in `why_not`, the line that
// says why.
std::unique_ptr<Display> open_display(DisplayChoice choice, const DisplayStreams& streams,
                                      std::string& why_not);

// Each display declines with the reason when it cannot be had.
std::unique_ptr<Display> open_window_display(const DisplayStreams& streams, std::string& why_not);
std::unique_ptr<Display> open_terminal_display(const DisplayStreams& streams, std::string& why_not);
// The display that shows nothing: tests, scripted runs and screenshots.
std::unique_ptr<Display> open_none_display();

}  // namespace host
