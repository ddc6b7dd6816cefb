#include "platform/system/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/system/write_all.h"

namespace host {
namespace {

// CAN first ends any escape sequence that a break cut short; then plain colours, the cursor
// shown, and the normal screen with the cursor where it was.
constexpr std::string_view leave_sequence = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";

// How long a signal handler may wait for the terminal to take its bytes, in steps of a few
// milliseconds: a break must end the program within 50 ms.
constexpr int wait_step_milliseconds = 2;
constexpr int wait_steps = 10;

// Starts the output of a terminal that Ctrl+S paused: the kernel does so when the flow control
// that paused it is switched off, so it is switched off and on again.
void restart_paused_output(int fd) noexcept {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0 || (modes.c_iflag & IXON) == 0) {
    return;
  }
  termios unpaused = modes;
  unpaused.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(fd, TCSANOW, &unpaused);
  tcsetattr(fd, TCSANOW, &modes);
}

}  // namespace

bool write_briefly(int fd, std::string_view bytes) noexcept {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    return false;
  }
  const bool was_blocking = (flags & O_NONBLOCK) == 0;
  if (was_blocking) {
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  bool restarted = false;
  int steps_left = wait_steps;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    const bool full = written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    if (!full || steps_left-- == 0) {
      break;
    }
    if (!restarted) {
      restart_paused_output(fd);
      restarted = true;
      continue;
    }
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, wait_step_milliseconds);
  }
  if (was_blocking) {
    fcntl(fd, F_SETFL, flags);
  }
  return bytes.empty();
}

bool terminal_hung_up(int fd) noexcept {
  // A hung-up terminal fails its requests with EIO, and polls as hung up.
  int count = 0;
  if (ioctl(fd, FIONREAD, &count) != 0 && errno == EIO) {
    return true;
  }
  pollfd line{fd, POLLIN, 0};
  return poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
}

namespace {

// Holds off every signal while it lives, so that no handler that changes the terminal comes
// between the steps of taking it back.
class AllSignalsHeld {
 public:
  AllSignalsHeld() noexcept {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  AllSignalsHeld(const AllSignalsHeld&) = delete;
  AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

bool in_foreground(int fd) noexcept {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

}  // namespace

void Terminal::take(int input, int output) {
  input_ = input;
  output_ = output;
  become(Ownership::owned);
  mode_ = static_cast<std::sig_atomic_t>(Mode::lines);
  alternate_screen_ = 0;
  redraw_requested_ = 0;
  resume_frame_ready_ = 0;
  lines_after_picture_.clear();
  modes_saved_ = isatty(input) == 1 && tcgetattr(input, &original_) == 0;
}

termios Terminal::modes_for(Mode mode) const noexcept {
  termios modes = original_;
  if (mode != Mode::lines) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = mode == Mode::waiting_keys ? 1 : 0;
    modes.c_cc[VTIME] = 0;
  }
  return modes;
}

void Terminal::set_modes_in_foreground(const termios& modes) const noexcept {
  if (in_foreground(input_)) {
    tcsetattr(input_, TCSANOW, &modes);
  }
}

void Terminal::set_mode(Mode mode) {
  if (!modes_saved_ || this->mode() == mode || ownership() == Ownership::given_back) {
    return;
  }
  // Marked first, so that a break from here on puts the modes back, and a stop takes them
  // back as asked.
  mode_ = static_cast<std::sig_atomic_t>(mode);
  if (ownership() == Ownership::away) {
    return;  // taken back with these modes once the program is in the foreground
  }
  // In the background this stops the program (SIGTTOU), as job control has it.
  const termios modes = modes_for(mode);
  tcsetattr(input_, TCSANOW, &modes);
}

void Terminal::key_mode() {
  set_mode(Mode::keys);
}

void Terminal::waiting_key_mode() {
  set_mode(Mode::waiting_keys);
}

void Terminal::line_mode() {
  set_mode(Mode::lines);
}

void Terminal::enter_alternate_screen() {
  if (alternate_screen_ || ownership() == Ownership::given_back) {
    return;
  }
  alternate_screen_ = 1;
  // Started in the background: stopped as a change of the modes would stop it, so that the
  // picture is not drawn over the shell's screen; it is drawn once the program is continued in
  // the foreground.
  if (ownership() == Ownership::owned && !in_foreground(output_)) {
    raise(SIGTTOU);
  }
  if (ownership() == Ownership::owned) {
    write_all(output_, alternate_screen_entry);
  }
}

void Terminal::leave_alternate_screen() {
  if (alternate_screen_) {
    alternate_screen_ = 0;
    resume_frame_ready_ = 0;
    if (ownership() == Ownership::owned) {
      write_all(output_, leave_sequence);
    }
  }
  lines_after_picture_.write_held();
}

bool Terminal::write_to_alternate_screen(std::string_view bytes) {
  while (!bytes.empty() && on_alternate_screen()) {
    const ssize_t written = ::write(output_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

void Terminal::write_line_after_picture(int fd, std::string_view line) {
  if (!alternate_screen_ || ownership() == Ownership::given_back) {
    write_all(fd, line);
    return;
  }
  lines_after_picture_.hold(fd, line);
}

void Terminal::set_resume_frame(std::string frame) {
  resume_frame_ready_ = 0;
  resume_frame_ = std::move(frame);
  resume_frame_ready_ = 1;
}

bool Terminal::take_redraw_request() {
  if (!redraw_requested_) {
    return false;
  }
  redraw_requested_ = 0;
  return true;
}

void Terminal::restore() {
  switch (ownership()) {
    case Ownership::owned:
      if (alternate_screen_) {
        alternate_screen_ = 0;
        write_all(output_, leave_sequence);
      }
      if (modes_saved_ && mode() != Mode::lines) {
        set_modes_in_foreground(original_);
      }
      break;
    case Ownership::away:
      // As found already, and another job's now.
      alternate_screen_ = 0;
      break;
    case Ownership::given_back:
      // A break's handler put it back; whatever the program was in the middle of doing to the
      // modes then is undone (unless another job has the terminal now).
      alternate_screen_ = 0;
      if (modes_saved_) {
        set_modes_in_foreground(original_);
      }
      break;
  }
  mode_ = static_cast<std::sig_atomic_t>(Mode::lines);
  lines_after_picture_.write_held();
}

void Terminal::give_back() noexcept {
  const Ownership was = ownership();
  become(Ownership::given_back);
  if (was == Ownership::away) {
    // As found already: nothing of the program's is left on it to undo.
    alternate_screen_ = 0;
    mode_ = static_cast<std::sig_atomic_t>(Mode::lines);
    return;
  }
  // Given back before (a fault on the way out, say): what the terminal did not take then is
  // tried again.
  if (alternate_screen_) {
    write_briefly(output_, leave_sequence);
  }
  if (modes_saved_ && mode() != Mode::lines) {
    mode_ = static_cast<std::sig_atomic_t>(Mode::lines);
    set_modes_in_foreground(original_);
  }
}

void Terminal::suspend() noexcept {
  if (ownership() != Ownership::owned) {
    return;
  }
  become(Ownership::away);
  if (alternate_screen_) {
    write_briefly(output_, leave_sequence);
  }
  if (modes_saved_) {
    set_modes_in_foreground(original_);
  }
}

bool Terminal::take_back() noexcept {
  if (ownership() != Ownership::away) {
    return ownership() == Ownership::owned;
  }
  // Looked at first without holding signals off: while the program is in the background, it is
  // asked again at every key test.
  const int looked_at = modes_saved_ ? input_ : output_;
  if (!in_foreground(looked_at)) {
    return false;
  }
  const AllSignalsHeld held;
  if (ownership() != Ownership::away) {
    return ownership() == Ownership::owned;
  }
  if (!in_foreground(looked_at)) {
    return false;
  }
  if (modes_saved_) {
    const termios modes = modes_for(mode());
    tcsetattr(input_, TCSANOW, &modes);
  }
  if (alternate_screen_) {
    const bool line_read_waits = mode() == Mode::lines && resume_frame_ready_;
    write_briefly(output_,
                  line_read_waits ? std::string_view{resume_frame_} : alternate_screen_entry);
    redraw_requested_ = 1;
  }
  become(Ownership::owned);
  return true;
}

}  // namespace host
