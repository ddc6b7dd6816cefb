// Standard input's blocks read from the stream itself: a terminal in its own line mode, which
// echoes the line (the screen shows the echo too), a file, a pipe or a device.
#pragma once

#include "platform/machine/console/line_source.h"

namespace host {

class Monitor;
class Screen;
class Terminal;

class StreamLines final : public LineSource {
 public:
  StreamLines(int fd, bool terminal_input, Terminal& terminal, Monitor& monitor, Screen& screen)
      : fd_(fd),
        terminal_input_(terminal_input),
        terminal_(terminal),
        monitor_(monitor),
        screen_(screen) {}

  std::size_t read_block(std::span<char> block) override;

 private:
  int fd_;
  bool terminal_input_;
  Terminal& terminal_;
  Monitor& monitor_;
  Screen& screen_;
};

}  // namespace host
