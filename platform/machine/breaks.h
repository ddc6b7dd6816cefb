// The break keys and signals: Ctrl+C, Ctrl+\, closing the window, SIGINT, SIGQUIT, SIGTERM and
// SIGHUP end the program at once with the signal's own status, after putting the terminal back
// and writing the screenshot of the picture as it stood; Ctrl+Z gives the terminal back while
// the program is stopped.
#pragma once

namespace host {

struct Machine;

// Installs the handlers; a signal that was ignored when the program started stays ignored.
void install_break_handlers(Machine& machine);

}  // namespace host
