/*
 * Sorts a descriptor by asking the system about it; one that is not open is `closed`, and neither
 * a terminal nor a character device.
 */
#include "platform/machine/console/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

bool is_open(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

}  // namespace

InputKind input_kind(int fd) {
  struct stat st {};
  if (!is_open(fd) || fstat(fd, &st) != 0) {
    return InputKind::closed;
  }
  // Asked before the file type: a terminal is itself a character device and would otherwise end up
  // as `device` below.
  if (isatty(fd) == 1) {
    return InputKind::terminal;
  }
  if (S_ISREG(st.st_mode)) {
    return InputKind::file;
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    return InputKind::pipe;
  }
  return InputKind::device;
}

bool is_terminal(int fd) {
  return is_open(fd) && isatty(fd) == 1;
}

bool is_character_device(int fd) {
  struct stat st {};
  return is_open(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

DisplayStreams describe_streams(const StandardStreams& streams, int terminal_keys) {
  return DisplayStreams{streams.output, is_terminal(streams.output), terminal_keys};
}

}  // namespace host
