/*
 * Readies the terminal, then reads one block from the descriptor; end of input and a failed read
 * both return 0.
 */
#include "platform/machine/console/stream_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/machine/breaks.h"
#include "platform/machine/monitor.h"
#include "platform/screen/screen.h"
#include "platform/system/first_break.h"
#include "platform/system/terminal.h"

namespace host {

std::size_t StreamLines::read_block(std::span<char> block) {
  terminal_.take_back();
  terminal_.line_mode();
  monitor_.line_awaited(false);
  ssize_t got = 0;
  // A signal that is no break restarts the read; after a break `got` stays -1 and the block ends
  // as 0.
  do {
    got = ::read(fd_, block.data(), block.size());
  } while (got < 0 && errno == EINTR && first_break() == 0);
  if (got <= 0) {
    if (terminal_input_ && terminal_hung_up(fd_)) {
      break_on_hang_up();
    }
    return 0;
  }
  // The terminal echoed the line; the screen shows the echo too.
  if (terminal_input_ && screen_.graphics()) {
    for (const char c : block.first(static_cast<std::size_t>(got))) {
      // Only the screen gets CR LF: "a\n" is drawn as "a\r\n", while the block keeps its two
      // bytes.
      screen_.put_text(c == '\n' ? std::string_view{"\r\n"} : std::string_view{&c, 1});
    }
  }
  return static_cast<std::size_t>(got);
}

}  // namespace host
