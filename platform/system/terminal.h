// The user's terminal, as the program found it: the modes of the terminal that standard input
// reads from, and the alternate screen of the one standard output writes to. Whoever changes
// them does it here, so that every way out (a normal end, a fault, a break, Ctrl+Z) can put
// the terminal back as it was found, from a signal handler too.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>

namespace host {

class Terminal {
 public:
  // Remembers the modes of `input` if it is a terminal; `output` is where the alternate screen
  // is entered and left.
  void take(int input, int output);
  bool input_is_terminal() const { return saved_; }

  // Single keys, unechoed, can be tested for without waiting; Ctrl+C still interrupts.
  void key_mode();
  // Single keys, unechoed, waited for one at a time.
  void waiting_key_mode();
  // The modes found at start-up: the terminal's own line editing.
  void line_mode();
  // Whether the terminal is in its line mode: then a read waits for a whole line.
  bool in_line_mode() const { return mode_ == Mode::lines; }

  // Switches standard output's terminal to its alternate screen with the cursor hidden;
  // `leave_alternate_screen` brings back the normal screen as it was, cursor shown, and then
  // the lines held for it.
  void enter_alternate_screen();
  void leave_alternate_screen();
  bool on_alternate_screen() const { return on_alternate_screen_ != 0; }

  // Writes a line of the host's own to `fd` now or, while the alternate screen is up, once the
  // normal screen is back: written into the picture it would be lost with it.
  void write_line_after_picture(int fd, std::string_view line);

  // What to write when the program continues after Ctrl+Z while a line read waits on the
  // alternate screen: the whole picture, since nothing else redraws it before the read ends.
  void set_resume_frame(std::string frame);
  // Set when the program continues after Ctrl+Z: the alternate screen must be redrawn.
  bool take_redraw_request();

  // The modes and the normal screen as found, cursor shown, then the lines held for the normal
  // screen.
  void restore();
  // A break's first step: the modes and the normal screen as found, cursor shown, without ever
  // waiting long (a paused terminal is started again; what it still will not take within a few
  // milliseconds is given up). From then on nothing the program does changes the terminal.
  // Safe in a signal handler.
  void give_back() noexcept;
  // Ctrl+Z: the terminal as found while the program is stopped, then as the program had it.
  // Safe in a signal handler, and as brief as `give_back`.
  void suspend() noexcept;
  void resume() noexcept;

 private:
  enum class Mode { lines, keys, waiting_keys };
  void set_mode(Mode mode);
  void write_held_lines();

  int input_ = -1;
  int output_ = -1;
  bool saved_ = false;
  Mode mode_ = Mode::lines;
  termios original_{};
  volatile std::sig_atomic_t modes_changed_ = 0;
  volatile std::sig_atomic_t on_alternate_screen_ = 0;
  volatile std::sig_atomic_t was_on_alternate_screen_ = 0;
  volatile std::sig_atomic_t redraw_requested_ = 0;
  volatile std::sig_atomic_t resume_frame_ready_ = 0;
  volatile std::sig_atomic_t given_back_ = 0;
  termios suspended_modes_{};
  bool suspended_modes_kept_ = false;
  std::string resume_frame_;
  int held_lines_fd_ = -1;
  std::string held_lines_;
};

}  // namespace host
