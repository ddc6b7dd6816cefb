/*
 * Gives a program C-style console calls (printf, scanf, kbhit, exit) over the host's standard
 * streams, or over a display's picture and keyboard. Printed text gathers in a buffer, and a flush
 * hands it to emit, which routes it to the stream, the screen or both. Input runs from fill, a
 * block or a typed line at a time, through next_byte and read_character to the number reader
 * behind scanf. The key test shares state with that path: a key once seen stays seen until fill
 * runs again. Console::start must come first, since it classifies the streams on which these
 * choices rest.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/fpu.h"
#include "platform/machine.h"
#include "platform/write_all.h"

namespace host {
namespace {

constexpr int end_of_file_mark = 0x1A;
constexpr std::size_t longest_number = 64;
constexpr std::int64_t look_interval_ns = 250'000;

bool is_open(int fd) {
  return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// True for /dev/null as well as for a terminal; a pipe or regular file gives false, so its output
// stays buffered between printf calls.
bool is_character_device(int fd) {
  struct stat st {};
  return is_open(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

bool is_terminal(int fd) {
  return is_open(fd) && isatty(fd) == 1;
}

// FIONREAD counts the readable bytes without taking them; a failed call counts as nothing waiting.
bool bytes_waiting(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

void Console::start(const StandardStreams& streams) {
  output_ =
      Output{streams.output, is_character_device(streams.output), is_terminal(streams.output)};
  error_ = Output{streams.error, is_character_device(streams.error), is_terminal(streams.error)};
  output_used_ = 0;

  input_fd_ = streams.input;
  struct stat st {};
  if (!is_open(input_fd_) || fstat(input_fd_, &st) != 0) {
    input_kind_ = InputKind::closed;
  } else if (isatty(input_fd_) == 1) {
    input_kind_ = InputKind::terminal;
  } else if (S_ISREG(st.st_mode)) {
    input_kind_ = InputKind::file;
  } else {
    input_kind_ = InputKind::other;
  }
  // Saved before fill or look_for_input switches the terminal between its line and key modes.
  input_modes_.save(input_fd_);
  input_next_ = 0;
  input_end_ = 0;
  put_back_ = -1;
  input_ended_ = input_kind_ == InputKind::closed;
  // Zero lets the first key test look at once.
  next_look_ns_ = 0;
  key_seen_ = false;
}

DisplayStreams Console::streams() const {
  return DisplayStreams{input_fd_,        output_.fd,
                        error_.fd,        input_kind_ == InputKind::terminal,
                        output_.terminal, error_.terminal};
}

void Console::print(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') {
      // Room is tested before each byte, so CR and LF may part: with 511 bytes held, CR fills the
      // buffer, flush empties it, and LF becomes the first byte of the next block.
      if (output_used_ == buffer_size) {
        flush();
      }
      output_buffer_[output_used_++] = '\r';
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
  emit(error_, bytes);
}

void Console::flush() {
  if (output_used_ == 0) {
    return;
  }
  const std::size_t used = output_used_;
  // Cleared before the write, so a flush entered again while emit runs finds nothing to send
  // twice.
  output_used_ = 0;
  emit(output_, std::string_view{output_buffer_.data(), used});
}

void Console::emit(const Output& output, std::string_view bytes) {
  Machine& m = machine();
  // Without a graphics mode or a display there is no routing, and the bytes go straight to the
  // stream.
  if (m.screen.graphics() && m.display) {
    const TextRoute route = m.display->route_text(output.terminal);
    if (route.to_screen) {
      m.screen.put_text(bytes);
    }
    if (!route.to_stream) {
      return;
    }
  }
  write_all(output.fd, bytes);
}

int Console::read_character() {
  if (put_back_ >= 0) {
    const int c = put_back_;
    put_back_ = -1;
    return c;
  }
  const int c = next_byte();
  // CR may be the last byte of a block, so the next block is fetched to look for its LF. A CR
  // followed by something else, or by the end of input, is returned as it is.
  if (c == '\r' && (input_next_ < input_end_ || fill()) && input_buffer_[input_next_] == '\n') {
    ++input_next_;
    return '\n';
  }
  return c;
}

void Console::put_back(int c) {
  // There is one slot, and -1 marks it empty, so a second character or an end-of-input result must
  // not be put back.
  assert(put_back_ < 0 && c >= 0);
  put_back_ = c;
}

int Console::next_byte() {
  if (input_next_ == input_end_ && !fill()) {
    return -1;
  }
  // The unsigned cast keeps byte 0xFF as 255, distinct from the -1 that means the end.
  const auto c = static_cast<unsigned char>(input_buffer_[input_next_++]);
  if (c == end_of_file_mark) {
    input_ended_ = true;
    // The rest of the block after the mark is dropped, and input_ended_ stops fill from reading
    // more. This holds for files and pipes as well as for typed input.
    input_next_ = input_end_ = 0;
    return -1;
  }
  return c;
}

bool Console::fill() {
  // A read may take the key that was seen, so the next key test has to look afresh and without
  // delay.
  key_seen_ = false;
  next_look_ns_ = 0;
  if (input_ended_) {
    return false;
  }
  Machine& m = machine();
  ssize_t got = 0;
  if (input_kind_ == InputKind::terminal && m.display && m.display->has_keyboard()) {
    got = static_cast<ssize_t>(read_typed_line(*m.display, m.screen));
  } else {
    // The line mode must be set before the update below: the terminal display checks ICANON there
    // to learn that a line read follows, and then draws the prompt and cursor at once.
    input_modes_.lines();
    if (m.display) {
      m.display->update(m.screen);  // a display may show the cursor where the echo will go
    }
    // A signal that interrupts the read must not pass for the end of input, which would be
    // permanent.
    do {
      got = ::read(input_fd_, input_buffer_.data(), buffer_size);
    } while (got < 0 && errno == EINTR);
    // The terminal echoed the line; the screen shows the echo too where console text goes.
    if (got > 0 && input_kind_ == InputKind::terminal && m.screen.graphics() && m.display &&
        m.display->route_text(true).to_screen) {
      for (ssize_t i = 0; i < got; ++i) {
        const char c = input_buffer_[static_cast<std::size_t>(i)];
        m.screen.put_text(c == '\n' ? std::string_view{"\r\n"} : std::string_view{&c, 1});
      }
    }
  }
  // End of file and a read error are treated alike: both end input for good.
  if (got <= 0) {
    input_ended_ = true;
    input_next_ = input_end_ = 0;
    return false;
  }
  input_next_ = 0;
  input_end_ = static_cast<std::size_t>(got);
  return true;
}

std::size_t Console::read_typed_line(Display& display, Screen& screen) {
  constexpr int backspace = 0x08;
  constexpr int delete_key = 0x7F;
  constexpr int control_d = 0x04;
  std::size_t length = 0;
  for (;;) {
    const int key = display.read_key(screen);
    if (key < 0) {
      return length;
    }
    if (key == '\r' || key == '\n') {
      screen.put_text("\r\n");
      input_buffer_[length++] = '\n';
      return length;
    }
    if (key == backspace || key == delete_key) {
      if (length > 0) {
        --length;
        // The end mark is one byte in the buffer but was echoed as the two characters ^Z, so two
        // cells are blanked instead of one.
        screen.put_text(input_buffer_[length] == end_of_file_mark ? "\b\b  \b\b" : "\b \b");
      }
      continue;
    }
    if (key == control_d) {
      // Characters typed before Ctrl+D are still delivered; next_byte then meets the mark and ends
      // input.
      input_buffer_[length++] = static_cast<char>(end_of_file_mark);
      return length;
    }
    // Room is kept for the line end; a key without a character types nothing.
    if (key == 0 || length + 1 >= buffer_size) {
      continue;
    }
    input_buffer_[length++] = static_cast<char>(key);
    screen.put_text(key == end_of_file_mark
                        ? std::string_view{"^Z"}
                        : std::string_view{input_buffer_.data() + length - 1, 1});
  }
}

bool Console::input_waiting() {
  if (key_seen_) {
    return true;  // a key stays until it is read, and only reading takes it
  }
  if (input_kind_ != InputKind::terminal || !machine().display ||
      !machine().display->has_keyboard()) {
    // The key test comes after every batch of dots; asking the system each time would cost
    // the plot a tenth of its speed, while a look every quarter millisecond still sees a key
    // at once.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t now_ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    if (now_ns < next_look_ns_) {
      return false;
    }
    // A look at 1,000,000 ns sets the next for 1,250,000 ns; a test at 1,100,000 ns answers false
    // without asking the system.
    next_look_ns_ = now_ns + look_interval_ns;
  }
  key_seen_ = look_for_input();
  return key_seen_;
}

bool Console::look_for_input() {
  switch (input_kind_) {
    case InputKind::closed:
      return false;
    case InputKind::terminal: {
      Machine& m = machine();
      if (m.display && m.display->has_keyboard()) {
        return m.display->key_pending();
      }
      // In line mode the terminal would hold a key back until Enter, so it must leave that mode
      // before the bytes are counted.
      input_modes_.keys();
      return bytes_waiting(input_fd_);
    }
    case InputKind::file: {
      struct stat st {};
      // The offset already includes what fill has buffered. In a 600-byte file, 88 bytes still
      // wait after the first 512-byte block, and none after the second.
      const off_t position = lseek(input_fd_, 0, SEEK_CUR);
      return position >= 0 && fstat(input_fd_, &st) == 0 && position < st.st_size;
    }
    case InputKind::other:
      return bytes_waiting(input_fd_);
  }
  return false;
}

}  // namespace host

namespace pc {
namespace {

bool is_white_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// The text of one number, as "%f" takes it from the console.
class NumberText {
 public:
  explicit NumberText(host::Console& console) : console_(console) {}

  // Skips white space; false when input ends first.
  bool start() {
    do {
      // The end of input, -1, is not white space, so it also stops the loop.
      next_ = console_.read_character();
    } while (is_white_space(next_));
    return next_ >= 0;
  }

  // Until the text is full, next_ is one character read ahead and not yet stored. Storing it reads
  // its successor; once 64 characters are held, every further take fails.
  bool take_if(bool fits) {
    if (!fits || full_) {
      return false;
    }
    text_[length_++] = static_cast<char>(next_);
    if (length_ == longest) {
      full_ = true;  // the limit ends the number without reading further
    } else {
      next_ = console_.read_character();
    }
    return true;
  }
  bool take_sign() { return take_if(next_ == '+' || next_ == '-'); }
  bool take_digits() {
    bool any = false;
    while (take_if(is_digit(next_))) {
      any = true;
    }
    return any;
  }
  bool take(char c) { return take_if(next_ == c); }
  bool take_exponent_mark() { return take_if(next_ == 'e' || next_ == 'E'); }

  // Puts back the character that did not fit.
  void finish() {
    // When the text is full, next_ has already been stored, so putting it back would deliver it
    // twice.
    if (!full_ && next_ >= 0) {
      console_.put_back(next_);
    }
    text_[length_] = '\0';
  }

  const char* text() const { return text_; }

 private:
  static constexpr std::size_t longest = host::longest_number;
  host::Console& console_;
  char text_[longest + 1] = {};
  std::size_t length_ = 0;
  int next_ = -1;
  bool full_ = false;
};

}  // namespace

int printf(const char* format) {
  return printf(format, "");
}

// Handles just %s and %%; other text, a lone % included, is printed as it stands. The result
// counts characters before CR is added: "%s\n" with "ab" returns 3 although four bytes enter the
// buffer.
int printf(const char* format, const char* argument) {
  fpu::raise_pending();
  host::Console& console = host::machine().console;
  std::size_t written = 0;
  const auto put = [&](std::string_view text) {
    console.print(text);
    written += text.size();
  };
  const char* run = format;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == '%')) {
      put(std::string_view{run, static_cast<std::size_t>(p - run)});
      put(p[1] == 's' ? std::string_view{argument} : std::string_view{"%"});
      // Skips both characters of the pair, so the second % of "%%" cannot start another one.
      run = p + 2;
      ++p;
    }
  }
  put(run);
  console.end_print();
  return static_cast<int>(written);
}

// Returns 1 when a number is stored, 0 when no digits were found and -1 when input ends first;
// *value is written only for 1. From "-1.5e3x" it stores -1500 and leaves x to be read next.
int scanf(const char* format, float* value) {
  fpu::raise_pending();
  assert(std::strcmp(format, "%f") == 0);
  (void)format;
  NumberText number{host::machine().console};
  if (!number.start()) {
    return -1;
  }
  number.take_sign();
  bool digits = number.take_digits();
  if (number.take('.')) {
    // take_digits stands first so that it runs even when digits came before the point; "5." still
    // counts as a number.
    digits = number.take_digits() || digits;
  }
  if (digits && number.take_exponent_mark()) {
    number.take_sign();
    number.take_digits();
  }
  number.finish();
  if (!digits) {
    return 0;
  }
  const double converted = std::strtod(number.text(), nullptr);
  // The conversion's own work must not leave flags for the plot's checks to find.
  fpu::reset();
  if (converted >= DBL_MAX || converted <= -DBL_MAX) {
    // At or beyond the largest double the reader gives an infinity, without a fault.
    *value = converted > 0 ? std::numeric_limits<float>::infinity()
                           : -std::numeric_limits<float>::infinity();
  } else {
    *value = fpu::store_single(converted);
  }
  return 1;
}

int kbhit() {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  if (m.pace.limited()) {
    m.pace.keep(m.graphics.dots);
  }
  if (m.display) {
    m.display->update(m.screen);
  }
  // A negative count leaves the answer to the console. With 2, the first two tests count down and
  // still ask the console; the third and later ones report a key without asking.
  if (m.key_after_tests >= 0) {
    if (m.key_after_tests == 0) {
      return 255;
    }
    --m.key_after_tests;
  }
  return m.console.input_waiting() ? 255 : 0;
}

void exit(int status) {
  host::Machine& m = host::machine();
  // Flushed first, while the graphics mode is still set, so that pending text routed to the screen
  // is in the picture before the screenshot and the hold.
  m.console.flush();
  if (m.screen.graphics()) {
    host::take_screenshot();
    if (m.display) {
      m.display->hold(m.screen, m.fault_report);
    }
  }
  // Needed explicitly because _exit runs no destructors or atexit handlers, so the display's own
  // clean-up would not happen.
  host::restore_terminal();
  ::_exit(status & 0xFF);
}

}  // namespace pc
