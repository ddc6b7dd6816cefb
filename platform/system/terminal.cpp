#include "platform/system/terminal.h"

#include <unistd.h>

#include <utility>

#include "platform/system/write_all.h"

namespace host {
namespace {

// The alternate screen, with the cursor hidden.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l";
// CAN first ends any escape sequence that a break cut short; then plain colours, the cursor
// shown, and the normal screen with the cursor where it was.
constexpr std::string_view leave_sequence = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";

}  // namespace

void Terminal::take(int input, int output) {
  input_ = input;
  output_ = output;
  mode_ = Mode::lines;
  modes_changed_ = 0;
  on_alternate_screen_ = 0;
  redraw_requested_ = 0;
  resume_frame_ready_ = 0;
  saved_ = isatty(input) == 1 && tcgetattr(input, &original_) == 0;
}

void Terminal::set_mode(Mode mode) {
  if (!saved_ || mode_ == mode) {
    return;
  }
  termios modes = original_;
  if (mode != Mode::lines) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_cc[VMIN] = mode == Mode::waiting_keys ? 1 : 0;
    modes.c_cc[VTIME] = 0;
  }
  // Marked first, so that a break from here on puts the modes back.
  modes_changed_ = mode != Mode::lines;
  tcsetattr(input_, TCSANOW, &modes);
  mode_ = mode;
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
  if (on_alternate_screen_) {
    return;
  }
  on_alternate_screen_ = 1;
  write_all(output_, enter_sequence);
}

void Terminal::leave_alternate_screen() {
  if (!on_alternate_screen_) {
    return;
  }
  on_alternate_screen_ = 0;
  resume_frame_ready_ = 0;
  write_all(output_, leave_sequence);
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

void Terminal::restore() const noexcept {
  if (on_alternate_screen_) {
    write_all(output_, leave_sequence);
  }
  if (saved_ && modes_changed_) {
    tcsetattr(input_, TCSANOW, &original_);
  }
}

void Terminal::suspend() noexcept {
  suspended_modes_kept_ = saved_ && tcgetattr(input_, &suspended_modes_) == 0;
  was_on_alternate_screen_ = on_alternate_screen_;
  if (on_alternate_screen_) {
    write_all(output_, leave_sequence);
    on_alternate_screen_ = 0;
  }
  if (saved_) {
    tcsetattr(input_, TCSANOW, &original_);
  }
}

void Terminal::resume() noexcept {
  if (suspended_modes_kept_) {
    tcsetattr(input_, TCSANOW, &suspended_modes_);
  }
  if (was_on_alternate_screen_) {
    on_alternate_screen_ = 1;
    const bool line_read_waits = mode_ == Mode::lines && resume_frame_ready_;
    write_all(output_, line_read_waits ? std::string_view{resume_frame_} : enter_sequence);
    redraw_requested_ = 1;
  }
}

}  // namespace host
