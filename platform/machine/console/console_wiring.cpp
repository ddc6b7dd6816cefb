#include "platform/machine/console/console_wiring.h"

namespace host {

ConsoleWiring wire_console(const ConsoleSources& sources) {
  // Replies from a file or a pipe are the script's, whoever watches the picture.
  const bool from_stream = sources.input == InputKind::file || sources.input == InputKind::pipe;
  const bool terminal = sources.picture_terminal || sources.input == InputKind::terminal;
  ConsoleWiring wiring;
  // A program started from a desktop's menu has /dev/null or nothing at all for its input: the
  // display's keyboard types the replies, or the terminal that shows the picture does.
  if (sources.display_keyboard && !from_stream) {
    wiring.typist = Typist::display;
    wiring.terminal_beside_display = terminal;
  } else if (terminal && !from_stream) {
    wiring.typist = Typist::terminal;
  }

  if (sources.scripted_key) {
    wiring.key_test.scripted = true;
  } else {
    // Whoever watches the picture can stop the plot with a key on its keyboard (the display's,
    // or the terminal's when the display has none), besides input beyond the replies.
    wiring.key_test.display = sources.display_keyboard;
    wiring.key_test.terminal = terminal && !sources.display_keyboard;
    wiring.key_test.input = from_stream;
  }

  if (wiring.typist == Typist::display) {
    wiring.holder = Holder::display;
  } else if (wiring.typist == Typist::terminal && sources.picture_shown) {
    wiring.holder = Holder::terminal;
  }
  return wiring;
}

}  // namespace host
