// How the console is wired to the sources at hand: who types the replies, which keyboards the
// key test asks and who can dismiss a held picture. Chosen once, when the display is attached,
// from what standard input is and what the display, the terminal and the settings offer; it asks
// the system nothing.
#pragma once

#include "platform/machine/console/standard_streams.h"

namespace host {

struct ConsoleSources {
  InputKind input = InputKind::closed;  // what standard input is
  bool display_keyboard = false;        // the display has a keyboard of its own (a window's)
  bool picture_shown = false;           // the display shows the picture to someone
  // A terminal that shows the picture, to read keys from (standard input, or the controlling
  // terminal when standard input is not it).
  bool picture_terminal = false;
  bool scripted_key = false;  // HYPOTROCHOID_KEY_AFTER is set
};

// Who types the replies.
enum class Typist {
  display,         // the display's own keyboard, through the line editor
  terminal,        // the terminal, in its own line mode
  standard_input,  // standard input as it is: a file, a pipe, a device, or closed
};

// Who can dismiss a held picture: only someone who watches it and types on its keyboard.
enum class Holder { nobody, display, terminal };

// The keyboards the key test asks; a key from any of them counts. With none, no key ever comes.
struct KeyTestKeyboards {
  bool scripted = false;
  bool display = false;   // the display's own keys
  bool terminal = false;  // a byte waiting at the terminal
  bool input = false;     // input beyond the replies, in the file or the pipe they came from

  bool operator==(const KeyTestKeyboards&) const = default;
};

struct ConsoleWiring {
  Typist typist = Typist::standard_input;
  KeyTestKeyboards key_test;
  Holder holder = Holder::nobody;
  // The display types the replies while a terminal is at hand (standard input, or the one that
  // shows the picture): it stands for standard input, and its hanging up is a break.
  bool terminal_beside_display = false;

  bool operator==(const ConsoleWiring&) const = default;
};

ConsoleWiring wire_console(const ConsoleSources& sources);

}  // namespace host
