// A display shows the screen and may have a keyboard of its own: the stand-in for the PC's
// monitor. The services draw into the screen; a display only shows it and reports keys.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace host {

class Screen;
class Terminal;

// The standard streams, as a display finds them when it is opened.
struct DisplayStreams {
  int output;
  bool output_terminal;
  // The terminal that keys can be read from: standard input when it is one, else the
  // controlling terminal (as `less` reads it) when there is one; -1 when there is none.
  int terminal_keys;
};

// What `next_key` gives besides a key's character (0 for a key that gives none).
constexpr int no_key = -1;           // none has been pressed
constexpr int keyboard_closed = -2;  // none will come: no keyboard, or the window is gone

// What a display shows of the screen: nothing (it stays in memory), the picture on a screen of
// its own (a window, a page), or the picture on the terminal that keys are read from, which the
// console then shares with it.
enum class Shows { nothing, picture, picture_on_terminal };

// Each call says what happens to the screen; the display shows it as it sees fit.
class Display {
 public:
  virtual ~Display() = default;

  // A graphics mode was set, or the start-up mode restored (no picture then).
  virtual void mode_changed(const Screen& screen) = 0;
  // The program draws on: shows what changed if a frame is due. Called after every batch of
  // dots, so it is cheap when none is.
  virtual void drawing(const Screen& screen) = 0;
  // A line is read next and the read waits: shows everything now, and, when the line is typed
  // on this display's own keyboard (`typed_here`), where the typing goes.
  virtual void line_awaited(const Screen& screen, bool typed_here) = 0;
  // The program has ended after a fault: the picture stays until a key.
  virtual void holding(const Screen& screen) = 0;

  // The next key pressed on the display's own keyboard, taken from it. With `wait`, waits for
  // one a little while (a frame or so), showing the screen meanwhile, and gives `no_key` if none
  // came, to be asked again; without, never waits. Displays without a keyboard give
  // `keyboard_closed`.
  virtual int next_key(const Screen& /*screen*/, bool /*wait*/) { return keyboard_closed; }
  virtual bool has_keyboard() const { return false; }
  virtual Shows shows() const { return Shows::nothing; }
};

using DisplayOpener = std::unique_ptr<Display> (*)(const DisplayStreams& streams,
                                                   Terminal& terminal, std::string& why_not);

// A kind of display: the name that HYPOTROCHOID_DISPLAY gives it, what it is in one line, and
// how it is opened: when it is named, and when it is tried in turn because none is. Tried in
// turn, a display that cannot be had here says only what the user must hear of even so (a
// broken installation), not every reason. Nothing else spells a display's name.
struct DisplayKind {
  std::string_view name;
  std::string_view description;
  DisplayOpener open;
  DisplayOpener try_in_turn;
};

// The kinds a user can name, in the order tried when none is named.
std::span<const DisplayKind> display_kinds();

// Opens `kind`, or with null the first kind in turn that can be had. Null when it cannot, or
// none can, with the (last) reason in `why_not`; tried in turn, `why_not` also holds what an
// earlier kind had to say when a later one opened.
std::unique_ptr<Display> open_display(const DisplayKind* kind, const DisplayStreams& streams,
                                      Terminal& terminal, std::string& why_not);

// Each display declines with the reason when it cannot be had.
std::unique_ptr<Display> open_window_display(const DisplayStreams& streams, std::string& why_not);
std::unique_ptr<Display> open_terminal_display(const DisplayStreams& streams, Terminal& terminal,
                                               std::string& why_not);
std::unique_ptr<Display> open_none_display();

}  // namespace host
