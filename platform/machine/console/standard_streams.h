// The three standard streams the console works, and what each one is: a terminal, a file, a
// pipe... asked of the system once, when the machine starts.
#pragma once

#include "platform/displays/display.h"

namespace host {

struct StandardStreams {
  int input = 0;
  int output = 1;
  int error = 2;
};

// What standard input is. A socket reads as a pipe does.
enum class InputKind { closed, terminal, file, pipe, device };

InputKind input_kind(int fd);
bool is_terminal(int fd);
bool is_character_device(int fd);

// The streams as a display is handed them; `terminal_keys` as `DisplayStreams` has it.
DisplayStreams describe_streams(const StandardStreams& streams, int terminal_keys);

}  // namespace host
