// The run-time's start-up: sets up the PC from the host's settings, then runs the program.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/machine/settings.h"
#include "platform/machine/usage.h"
#include "platform/services/console.h"
#include "platform/services/run_start.h"
#include "platform/system/write_all.h"

namespace {

// A standard descriptor that was closed at start is opened on /dev/null, so that no file,
// socket or window connection that the program opens later can land on it and receive what
// is meant for the stream. Whether standard output was one of them.
bool open_closed_standard_descriptors() {
  bool output_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    output_closed |= fd == STDOUT_FILENO;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return output_closed;
}

// The host's answer to `--help` or `--version` alone on the command line, if that was asked.
bool answer_for_the_host(int argc, char* argv[], std::string& answer) {
  if (argc != 2) {
    return false;
  }
  const std::string_view argument = argv[1];
  if (argument == "--help") {
    answer = host::usage_text();
  } else if (argument == "--version") {
    answer = host::version_text();
  } else {
    return false;
  }
  return true;
}

int fail(const std::string& line) {
  [[maybe_unused]] const bool written = host::write_all(STDERR_FILENO, line + "\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool output_closed = open_closed_standard_descriptors();
  if (std::string answer; answer_for_the_host(argc, argv, answer)) {
    // An answer that went to the null device in place of a closed output was not given.
    if (output_closed) {
      errno = EBADF;
    }
    if (output_closed || !host::write_all(STDOUT_FILENO, answer)) {
      return fail(std::string{"hypotrochoid: cannot write to standard output: "} +
                  std::strerror(errno));
    }
    return 0;
  }
  host::Settings settings;
  std::string error;
  if (!host::read_settings([](const char* name) { return std::getenv(name); }, settings, error)) {
    return fail(error);
  }
  runtime::start_run(settings);
  // The entry routine's result is whatever restoring the start-up mode gave back, which means
  // nothing as a status: a run that returns normally ends with 0.
  program_main(argc, argv);
  pc::exit(0);
}
