// Writing and reading whole byte strings through file descriptors, for tests that stand in
// for the program's streams.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

inline void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
}

// Everything from the descriptor's offset to its end.
inline std::string read_rest(int fd) {
  std::string text;
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) {
    text.append(block, static_cast<std::size_t>(n));
  }
  return text;
}

// Everything in the file, from its start.
inline std::string read_whole(int fd) {
  lseek(fd, 0, SEEK_SET);
  return read_rest(fd);
}

}  // namespace testing_support
