#include "platform/machine/console_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/machine/breaks.h"
#include "platform/screen/screen.h"
#include "platform/system/first_break.h"
#include "platform/system/terminal.h"
#include "platform/system/write_all.h"

namespace host {
namespace {

constexpr int end_of_file_mark = 0x1A;
// The key test comes after every batch of dots; asking the system each time would cost the plot
// a tenth of its speed, while a look every quarter millisecond still sees a key at once.
constexpr std::int64_t look_interval_ns = 250'000;

bool is_open(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

bool is_character_device(int fd) {
  struct stat st {};
  return is_open(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool is_terminal(int fd) {
  return is_open(fd) && isatty(fd) == 1;
}

bool bytes_waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// While the pace waits with a keyboard that cannot be waited on (the window's, a file), it looks
// for a key about once a frame.
constexpr auto look_while_waiting = std::chrono::milliseconds(1000 / 60);

timespec to_timespec(std::chrono::nanoseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>((duration - seconds).count())};
}

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void Console::start(const StandardStreams& streams) {
  output_ =
      Output{streams.output, is_character_device(streams.output), is_terminal(streams.output)};
  error_ = Output{streams.error, is_character_device(streams.error), is_terminal(streams.error)};
  error_only_on_screen_.clear();
  output_used_ = 0;

  input_fd_ = streams.input;
  struct stat st {};
  if (!is_open(input_fd_) || fstat(input_fd_, &st) != 0) {
    input_kind_ = InputKind::closed;
  } else if (isatty(input_fd_) == 1) {
    input_kind_ = InputKind::terminal;
  } else if (S_ISREG(st.st_mode)) {
    input_kind_ = InputKind::file;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    input_kind_ = InputKind::pipe;
  } else {
    input_kind_ = InputKind::device;
  }
  input_next_ = 0;
  input_end_ = 0;
  put_back_ = -1;
  input_ended_ = input_kind_ == InputKind::closed;
  cr_ended_block_ = false;
  next_look_ns_ = 0;
  key_seen_ = false;
  display_key_ = no_key;
  attach(nullptr, DisplayChoice::none, std::nullopt);
}

DisplayStreams Console::streams() const {
  return DisplayStreams{input_fd_,        output_.fd,
                        error_.fd,        input_kind_ == InputKind::terminal,
                        output_.terminal, error_.terminal};
}

void Console::attach(Display* display, DisplayChoice kind, std::optional<std::uint64_t> key_after) {
  display_ = display;
  display_kind_ = kind;
  // A display's own keyboard types the replies unless they come from a file or a pipe: a
  // program started from a desktop's menu has /dev/null or nothing at all for its input.
  const bool display_types = display != nullptr && display->has_keyboard() &&
                             input_kind_ != InputKind::file && input_kind_ != InputKind::pipe;
  if (key_after) {
    keyboard_ = Keyboard::scripted;
    key_tests_left_ = *key_after;
  } else if (display_types) {
    keyboard_ = Keyboard::display;
  } else {
    switch (input_kind_) {
      case InputKind::terminal:
        keyboard_ = Keyboard::terminal;
        break;
      case InputKind::file:
        keyboard_ = Keyboard::file;
        break;
      case InputKind::pipe:
        keyboard_ = Keyboard::pipe;
        break;
      case InputKind::closed:
      case InputKind::device:
        keyboard_ = Keyboard::none;
        break;
    }
  }
  typing_on_display_ = display_types;
}

void Console::print(std::string_view text) {
  // The screen is the console: the text is on it as soon as it is written, whatever the
  // stream's buffering.
  for (const char c : text) {
    if (c == '\n') {
      screen_.put_text("\r\n");
      if (output_used_ == buffer_size) {
        flush();
      }
      output_buffer_[output_used_++] = '\r';
    } else {
      screen_.put_text(std::string_view{&c, 1});
    }
    if (output_used_ == buffer_size) {
      flush();
    }
    output_buffer_[output_used_++] = c;
  }
}

void Console::end_print() {
  if (output_.character_device) {
    flush();
  }
}

void Console::report(std::string_view bytes) {
  screen_.put_text(bytes);
  emit(error_, bytes);
}

void Console::flush() {
  if (output_used_ == 0) {
    return;
  }
  const std::size_t used = output_used_;
  output_used_ = 0;
  emit(output_, std::string_view{output_buffer_.data(), used});
}

void Console::emit(const Output& output, std::string_view bytes) {
  // A terminal under a display shows console text only through the picture: written to the
  // terminal too it would land at random among the picture's cells.
  if (screen_.graphics() && output.terminal && display_kind_ != DisplayChoice::none) {
    if (&output == &error_) {
      error_only_on_screen_.add(bytes);
    }
    return;
  }
  write_all(output.fd, bytes);
}

bool Console::error_shown_only_on_screen() const {
  return error_.terminal && display_kind_ != DisplayChoice::none;
}

void Console::write_error_shown_only_on_screen() {
  if (error_only_on_screen_.empty()) {
    return;
  }
  // A screenful, less the row the shell's prompt takes after it.
  winsize size{};
  constexpr std::size_t usual_rows = 24;
  const std::size_t rows =
      ioctl(error_.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : usual_rows;
  write_all(error_.fd, error_only_on_screen_.last(rows > 1 ? rows - 1 : 1));
  error_only_on_screen_.clear();
}

int Console::read_character() {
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
  if (input_next_ == input_end_ && !(more_input_arrived() && fill())) {
    cr_ended_block_ = input_next_ == input_end_;
    return c;
  }
  if (input_buffer_[input_next_] == '\n') {
    ++input_next_;
    return '\n';
  }
  return c;
}

void Console::put_back(int c) {
  assert(put_back_ < 0 && c >= 0);
  put_back_ = c;
}

int Console::next_byte() {
  if (input_next_ == input_end_ && !fill()) {
    return -1;
  }
  if (cr_ended_block_) {
    cr_ended_block_ = false;
    // The line feed of a CR LF that came in two blocks: the carriage return stood for both.
    if (input_buffer_[input_next_] == '\n' && ++input_next_ == input_end_ && !fill()) {
      return -1;
    }
  }
  const auto c = static_cast<unsigned char>(input_buffer_[input_next_++]);
  if (c == end_of_file_mark) {
    input_ended_ = true;
    input_next_ = input_end_ = 0;
    return -1;
  }
  return c;
}

bool Console::more_input_arrived() const {
  switch (input_kind_) {
    case InputKind::file: {
      struct stat st {};
      const off_t position = lseek(input_fd_, 0, SEEK_CUR);
      return position >= 0 && fstat(input_fd_, &st) == 0 && position < st.st_size;
    }
    case InputKind::pipe:
    case InputKind::device:
    case InputKind::terminal: {
      pollfd waiting{input_fd_, POLLIN, 0};
      return poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0 &&
             bytes_waiting(input_fd_);
    }
    case InputKind::closed:
      return false;
  }
  return false;
}

void Console::take_split_line_feed() {
  char next = 0;
  if (!cr_ended_block_ || input_next_ != input_end_ || !peek_input(next)) {
    return;
  }
  cr_ended_block_ = false;
  if (next == '\n') {
    [[maybe_unused]] const ssize_t taken = ::read(input_fd_, &next, 1);
  }
}

bool Console::peek_input(char& next) const {
  struct stat st {};
  if (fstat(input_fd_, &st) != 0) {
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    const off_t position = lseek(input_fd_, 0, SEEK_CUR);
    return position >= 0 && pread(input_fd_, &next, 1, position) == 1;
  }
  if (S_ISSOCK(st.st_mode)) {
    return recv(input_fd_, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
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
      tee(input_fd_, copy[1], 1, SPLICE_F_NONBLOCK) == 1 && ::read(copy[0], &next, 1) == 1;
  close(copy[0]);
  close(copy[1]);
  return copied;
}

void Console::show(Moment moment) {
  if (display_ != nullptr) {
    display_->show(screen_, moment);
  }
}

bool Console::fill() {
  key_seen_ = false;
  next_look_ns_ = 0;
  if (input_ended_) {
    return false;
  }
  ssize_t got = 0;
  if (typing_on_display_) {
    got = static_cast<ssize_t>(read_typed_line());
  } else {
    terminal_.take_back();
    terminal_.line_mode();
    show(Moment::line_read);
    do {
      got = ::read(input_fd_, input_buffer_.data(), buffer_size);
    } while (got < 0 && errno == EINTR && first_break() == 0);
    if (got <= 0 && input_kind_ == InputKind::terminal && terminal_hung_up(input_fd_)) {
      break_on_hang_up();
    }
    // The terminal echoed the line; the screen shows the echo too.
    if (got > 0 && input_kind_ == InputKind::terminal && screen_.graphics()) {
      for (ssize_t i = 0; i < got; ++i) {
        const char c = input_buffer_[static_cast<std::size_t>(i)];
        screen_.put_text(c == '\n' ? std::string_view{"\r\n"} : std::string_view{&c, 1});
      }
    }
  }
  if (got <= 0) {
    input_ended_ = true;
    input_next_ = input_end_ = 0;
    return false;
  }
  input_next_ = 0;
  input_end_ = static_cast<std::size_t>(got);
  return true;
}

std::size_t Console::read_typed_line() {
  constexpr int backspace = 0x08;
  constexpr int delete_key = 0x7F;
  constexpr int control_d = 0x04;
  std::size_t length = 0;
  for (;;) {
    int key = display_key_;
    display_key_ = no_key;
    // A waiting display hands back no key now and then, so that a break is not kept waiting
    // for the user's next key: the run then ends at its next service.
    while (key == no_key && first_break() == 0) {
      show(Moment::line_read);
      key = display_->next_key(screen_, true);
      notice_hang_up();
    }
    if (key < 0) {
      return length;
    }
    if (key == '\r' || key == '\n') {
      screen_.put_text("\r\n");
      input_buffer_[length++] = '\n';
      return length;
    }
    if (key == backspace || key == delete_key) {
      if (length > 0) {
        --length;
        screen_.put_text(input_buffer_[length] == end_of_file_mark ? "\b\b  \b\b" : "\b \b");
      }
      continue;
    }
    if (key == control_d) {
      input_buffer_[length++] = static_cast<char>(end_of_file_mark);
      return length;
    }
    // Room is kept for the line end; a key without a character types nothing.
    if (key == 0 || length + 1 >= buffer_size) {
      continue;
    }
    input_buffer_[length++] = static_cast<char>(key);
    screen_.put_text(key == end_of_file_mark
                         ? std::string_view{"^Z"}
                         : std::string_view{input_buffer_.data() + length - 1, 1});
  }
}

bool Console::key_waiting() {
  show(Moment::plotting);
  if (keyboard_ == Keyboard::scripted) {
    if (key_tests_left_ == 0) {
      return true;
    }
    --key_tests_left_;
    return false;
  }
  if (key_seen_) {
    return true;  // a key stays until it is read, and only reading takes it
  }
  if (keyboard_ != Keyboard::display) {
    const std::int64_t now_ns = monotonic_ns();
    if (now_ns < next_look_ns_) {
      return false;
    }
    next_look_ns_ = now_ns + look_interval_ns;
  }
  key_seen_ = look_for_key();
  return key_seen_;
}

bool Console::look_for_key() {
  switch (keyboard_) {
    case Keyboard::scripted:
    case Keyboard::none:
      return false;
    case Keyboard::display:
      if (display_key_ == no_key) {
        const int key = display_->next_key(screen_, false);
        display_key_ = key >= 0 ? key : no_key;
      }
      return display_key_ != no_key;
    case Keyboard::terminal:
      return key_on_terminal();
    case Keyboard::file:
    case Keyboard::pipe:
      take_split_line_feed();
      if (!more_input_arrived()) {
        return false;
      }
      // The line feed may have arrived between the two looks: it is still no key.
      take_split_line_feed();
      return more_input_arrived();
  }
  return false;
}

bool Console::key_on_terminal() {
  // Continued in the background, the keys typed are another job's.
  if (!terminal_.take_back()) {
    return false;
  }
  terminal_.key_mode();
  int count = 0;
  if (ioctl(input_fd_, FIONREAD, &count) == 0) {
    return count > 0;
  }
  if (errno == EIO) {
    break_on_hang_up();  // the terminal hung up: no key will ever come
  }
  return false;
}

void Console::notice_hang_up() {
  if (input_kind_ == InputKind::terminal && terminal_hung_up(input_fd_)) {
    break_on_hang_up();
  }
}

int Console::key_descriptor() const {
  switch (keyboard_) {
    case Keyboard::terminal:
    case Keyboard::pipe:
      return input_fd_;
    case Keyboard::scripted:
    case Keyboard::display:
    case Keyboard::file:
    case Keyboard::none:
      return -1;
  }
  return -1;
}

void Console::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  // A scripted key comes after so many key tests, whatever the time. A keyboard that can only
  // be asked is asked about once a frame, and a display is kept up to date as often (a resize,
  // an uncovered window).
  const bool keys_come = keyboard_ != Keyboard::scripted && keyboard_ != Keyboard::none;
  const bool asked = keyboard_ == Keyboard::display || keyboard_ == Keyboard::file ||
                     (display_ != nullptr && display_kind_ != DisplayChoice::none);
  int watched = key_descriptor();
  for (;;) {
    if (keys_come && !key_seen_) {
      key_seen_ = look_for_key();
    }
    if (key_seen_ || first_break() != 0) {
      return;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      return;
    }
    Clock::duration wait = deadline - now;
    // Away from the terminal, its input is another job's: the program only looks, now and
    // then, whether the terminal is its own again.
    const bool away = terminal_.away();
    if (asked || away) {
      wait = std::min<Clock::duration>(wait, look_while_waiting);
    }
    const timespec timeout = to_timespec(wait);
    pollfd waiting{away ? -1 : watched, POLLIN, 0};
    // A signal (a break, a resize, Ctrl+Z and back) ends the wait early, as a key does.
    const int ready = ppoll(&waiting, waiting.fd >= 0 ? 1 : 0, &timeout, nullptr);
    if (ready > 0 && (waiting.revents & POLLIN) == 0) {
      watched = -1;  // hung up, or gone: nothing more will come on it, so it is only slept on
    }
    if (keyboard_ != Keyboard::terminal) {
      notice_hang_up();  // the terminal's own key test notices it already
    }
    show(Moment::plotting);
  }
}

bool Console::someone_at_the_keyboard() const {
  return (display_kind_ == DisplayChoice::window && typing_on_display_) ||
         (display_kind_ == DisplayChoice::terminal && input_kind_ == InputKind::terminal);
}

void Console::wait_for_dismissal() {
  show(Moment::holding);
  if (typing_on_display_) {
    // Keys typed before the fault must not take away a picture the user has not yet seen.
    display_key_ = no_key;
    while (display_->next_key(screen_, false) >= 0) {
    }
    while (display_->next_key(screen_, true) == no_key && first_break() == 0) {
      notice_hang_up();
    }
    return;
  }
  // Any key, unechoed, read and dropped: it dismisses the picture and is for nothing else. The
  // picture follows the terminal's size meanwhile.
  terminal_.waiting_key_mode();
  for (;;) {
    constexpr int frame_milliseconds = 1000 / 30;
    // Continued in the background: the keys typed are another job's.
    if (!terminal_.take_back()) {
      if (first_break() != 0) {
        break;
      }
      poll(nullptr, 0, frame_milliseconds);
      continue;
    }
    pollfd waiting{input_fd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, frame_milliseconds);
    if (ready > 0 && (waiting.revents & POLLIN) != 0) {
      // A function key sends several bytes; they go together.
      char key[64];
      if (::read(input_fd_, key, sizeof key) <= 0 && terminal_hung_up(input_fd_)) {
        break_on_hang_up();
      }
      break;
    }
    if (ready > 0 || (ready < 0 && errno != EINTR) || first_break() != 0) {
      if (terminal_hung_up(input_fd_)) {
        break_on_hang_up();
      }
      break;  // the terminal has gone, or a break is ending the program
    }
    show(Moment::holding);
  }
  terminal_.line_mode();
}

}  // namespace host
