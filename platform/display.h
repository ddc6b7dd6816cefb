// A display shows the screen and may have a keyboard of its own: the stand-in for the PC's
// monitor. The services draw into the screen; a display only shows it and reports keys.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/settings.h"

namespace host {

class Screen;

// Where text written to a standard stream goes while a graphics mode is set.
struct TextRoute {
  bool to_stream;
  bool to_screen;
};

// What a display learns of the standard streams when it is opened.
struct StreamKinds {
  bool input_terminal;
  bool output_terminal;
  bool error_terminal;
};

class Display {
 public:
  virtual ~Display() = default;

  // A graphics mode has been set, or the start-up mode restored (the screen has no picture).
  virtual void mode_changed(const Screen& screen) = 0;
  // Called at every key test and while input is awaited: show what changed if a frame is due,
  // take the events that have come.
  virtual void update(const Screen& screen) = 0;
  virtual TextRoute route_text(bool stream_is_terminal) const = 0;
  // Whether anyone sees the screen; an unseen plot runs flat out by default.
  virtual bool visible() const { return true; }

  // A keyboard of the display's own, used when standard input is a terminal.
  virtual bool has_keyboard() const { return false; }
  virtual bool key_pending() { return false; }
  // Reads one typed line, echoing it on the screen; 0 at the end of input.
  virtual std::size_t read_line(char* /*line*/, std::size_t /*capacity*/) { return 0; }

  // The program ends with a graphics mode set: keep the picture in view until a key.
  virtual void hold(const Screen& /*screen*/) {}
  // Puts the terminal back as it was found. Safe in a signal handler.
  virtual void restore_terminal() const noexcept {}
};

// Opens the display that the settings ask for (trying window, terminal and none in turn when
// none is named). A display that cannot be had gives nullptr and, in `why_not`, the line that
// says why.
std::unique_ptr<Display> open_display(DisplayChoice choice, const StreamKinds& streams,
                                      std::string& why_not);

// The display that shows nothing: tests, scripted runs and screenshots.
std::unique_ptr<Display> open_none_display();

}  // namespace host
