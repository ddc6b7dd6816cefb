// Writing a whole byte string to a descriptor, as the PC's streams and the displays do.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/system/first_break.h"

namespace host {

// Writes all of `bytes`, going on after interruptions; false when the descriptor takes no more
// (a stream that cannot be written loses its output, as the PC's did). A write that a break cut
// short is not taken up again: the program is ending, and the terminal it wrote to may already
// have been put back. Safe in a signal handler.
inline bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
    if (!bytes.empty() && first_break() != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace host
