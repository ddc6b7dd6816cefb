#include "platform/machine/console/standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>

#include "platform/machine/console/line_source.h"

namespace host {
namespace {

constexpr int end_of_file_mark = 0x1A;

bool bytes_waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

StandardInput::StandardInput(int fd, InputKind kind, LineSource& lines)
    : fd_(fd), kind_(kind), lines_(lines), ended_(kind == InputKind::closed) {}

int StandardInput::read_character() {
  if (put_back_ >= 0) {
    const int c = put_back_;
    put_back_ = -1;
    return c;
  }
  const int c = next_byte();
  if (c != '\r') {
    return c;
  }
  // A carriage return that ends what has arrived ends the line: reading on for the line feed
  // that may follow would wait for input that is not there yet.
  if (next_ == end_ && !(more_input_arrived() && fill())) {
    cr_ended_block_ = next_ == end_;
    return c;
  }
  if (buffer_[next_] == '\n') {
    ++next_;
    return '\n';
  }
  return c;
}

void StandardInput::put_back(int c) {
  assert(put_back_ < 0 && c >= 0);
  put_back_ = c;
}

int StandardInput::next_byte() {
  if (next_ == end_ && !fill()) {
    return -1;
  }
  if (cr_ended_block_) {
    cr_ended_block_ = false;
    // The line feed of a CR LF that came in two blocks: the carriage return stood for both.
    if (buffer_[next_] == '\n' && ++next_ == end_ && !fill()) {
      return -1;
    }
  }
  const auto c = static_cast<unsigned char>(buffer_[next_++]);
  if (c == end_of_file_mark) {
    ended_ = true;
    next_ = end_ = 0;
    return -1;
  }
  return c;
}

bool StandardInput::fill() {
  ++reads_;
  if (ended_) {
    return false;
  }
  const std::size_t got = lines_.read_block(buffer_);
  if (got == 0) {
    ended_ = true;
    next_ = end_ = 0;
    return false;
  }
  next_ = 0;
  end_ = got;
  return true;
}

bool StandardInput::more_input_arrived() const {
  switch (kind_) {
    case InputKind::file: {
      struct stat st {};
      const off_t position = lseek(fd_, 0, SEEK_CUR);
      return position >= 0 && fstat(fd_, &st) == 0 && position < st.st_size;
    }
    case InputKind::pipe:
    case InputKind::device:
    case InputKind::terminal: {
      pollfd waiting{fd_, POLLIN, 0};
      return poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0 && bytes_waiting(fd_);
    }
    case InputKind::closed:
      return false;
  }
  return false;
}

bool StandardInput::at_its_end() const {
  switch (kind_) {
    case InputKind::pipe: {
      pollfd waiting{fd_, POLLIN, 0};
      return poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLHUP) != 0 && !bytes_waiting(fd_);
    }
    case InputKind::file: {
      struct stat st {};
      const off_t position = lseek(fd_, 0, SEEK_CUR);
      return position >= 0 && fstat(fd_, &st) == 0 && position >= st.st_size;
    }
    case InputKind::closed:
      return true;
    case InputKind::terminal:
    case InputKind::device:
      return false;
  }
  return false;
}

bool StandardInput::arrived_beyond_what_was_read() {
  take_split_line_feed();
  if (!more_input_arrived()) {
    return false;
  }
  // The line feed may have arrived between the two looks: it is still nothing more.
  take_split_line_feed();
  return more_input_arrived();
}

void StandardInput::take_split_line_feed() {
  char next = 0;
  if (!cr_ended_block_ || next_ != end_ || !peek_input(next)) {
    return;
  }
  cr_ended_block_ = false;
  if (next == '\n') {
    [[maybe_unused]] const ssize_t taken = ::read(fd_, &next, 1);
  }
}

bool StandardInput::peek_input(char& next) const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    const off_t position = lseek(fd_, 0, SEEK_CUR);
    return position >= 0 && pread(fd_, &next, 1, position) == 1;
  }
  if (S_ISSOCK(st.st_mode)) {
    return recv(fd_, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
  }
  if (!S_ISFIFO(st.st_mode)) {
    return false;
  }
  // A pipe cannot be read without taking what is read, but its bytes can be copied into
  // another pipe.
  int copy[2];
  if (pipe2(copy, O_NONBLOCK | O_CLOEXEC) != 0) {
    return false;
  }
  const bool copied =
      tee(fd_, copy[1], 1, SPLICE_F_NONBLOCK) == 1 && ::read(copy[0], &next, 1) == 1;
  close(copy[0]);
  close(copy[1]);
  return copied;
}

}  // namespace host
