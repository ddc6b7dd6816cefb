// Writing a whole byte string to a descriptor, as the PC's streams and the displays do.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace host {

// Writes all of `bytes`, going on after interruptions; false when the descriptor takes no more
// (a stream that cannot be written loses its output, as the PC's did). Safe in a signal handler.
inline bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace host
