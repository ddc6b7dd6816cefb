// Stands for a window module that another user planted where the program looks for its own: its
// code runs the moment it is loaded, and it leaves a file saying as whom, at the path that
// PLANTED_CODE_RAN names.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

[[gnu::constructor]] void planted_code_runs() {
  const char* mark = std::getenv("PLANTED_CODE_RAN");
  if (mark == nullptr) {
    return;
  }
  const int fd = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string user = "uid " + std::to_string(::geteuid()) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, user.data(), user.size());
    ::close(fd);
  }
}

}  // namespace
