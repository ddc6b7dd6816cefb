// The user's terminal, as the program found it: the modes of the terminal that standard input
// reads from, and the alternate screen of the one standard output writes to. Whoever changes
// them does it here, so that every way out (a normal end, a fault, a break, Ctrl+Z) can put
// the terminal back as it was found, from a signal handler too.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>

#include "platform/system/lines_after_picture.h"

namespace host {

// What enters the alternate screen, with the cursor hidden: a frame that redraws the whole
// picture after Ctrl+Z begins with it.
inline constexpr std::string_view alternate_screen_entry = "\x1b[?1049h\x1b[?25l";

class Terminal {
 public:
  // Remembers the modes of `input` if it is a terminal; `output` is where the alternate screen
  // is entered and left. The terminal is the program's from then on.
  void take(int input, int output);

  // Single keys, unechoed, can be tested for without waiting; Ctrl+C still interrupts.
  void key_mode();
  // Single keys, unechoed, waited for one at a time.
  void waiting_key_mode();
  // The modes found at start-up: the terminal's own line editing.
  void line_mode();

  // Switches standard output's terminal to its alternate screen with the cursor hidden;
  // `leave_alternate_screen` brings back the normal screen as it was, cursor shown, and then
  // the lines held for it.
  void enter_alternate_screen();
  void leave_alternate_screen();
  // Whether frames drawn now reach the alternate screen: it is up, and the terminal is the
  // program's.
  bool on_alternate_screen() const {
    return alternate_screen_ != 0 && ownership() == Ownership::owned;
  }

  // Writes a frame to the alternate screen for as long as it is the program's: a stop or a break
  // that comes meanwhile cuts it short, so that the rest does not land on the shell's screen.
  // False when the terminal takes no more.
  bool write_to_alternate_screen(std::string_view bytes);

  // Writes a line of the host's own to `fd` now or, while the alternate screen is up, once the
  // normal screen is back: written into the picture it would be lost with it.
  void write_line_after_picture(int fd, std::string_view line);
  // What the normal screen is owed; the rest of it is written at the run's end.
  LinesAfterPicture& lines_after_picture() { return lines_after_picture_; }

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
  // Ctrl+Z, SIGTTIN, SIGTTOU: the terminal as found while the program is stopped. From then on
  // the program is away: it changes nothing on the terminal until `take_back` finds it in the
  // foreground again (continued by `bg`, it stays away). Both safe in a signal handler.
  void suspend() noexcept;
  // Takes the terminal again as the program had it, modes and picture, if the program is in
  // the foreground; whether the terminal is the program's (false while away, and once given
  // back).
  bool take_back() noexcept;
  bool away() const { return ownership() == Ownership::away; }

 private:
  // Whose the terminal is: the program's; the shell's while the program is stopped or in the
  // background, to be taken back; or given back for good, by a break or a fault. Set by signal
  // handlers too.
  enum class Ownership : std::sig_atomic_t { owned, away, given_back };
  enum class Mode : std::sig_atomic_t { lines, keys, waiting_keys };

  Ownership ownership() const noexcept { return static_cast<Ownership>(ownership_); }
  void become(Ownership ownership) noexcept {
    ownership_ = static_cast<std::sig_atomic_t>(ownership);
  }
  Mode mode() const noexcept { return static_cast<Mode>(mode_); }
  void set_mode(Mode mode);
  termios modes_for(Mode mode) const noexcept;
  // Sets the modes only while the program's process group has the terminal: in the background
  // they are the foreground job's, and trying would stop the program.
  void set_modes_in_foreground(const termios& modes) const noexcept;

  int input_ = -1;
  int output_ = -1;
  bool modes_saved_ = false;
  termios original_{};
  volatile std::sig_atomic_t ownership_ = static_cast<std::sig_atomic_t>(Ownership::owned);
  // What the program asked for, recorded before the terminal is changed: a handler that takes
  // the terminal back after a stop applies it, whatever it interrupted; one that gives it back
  // puts the modes back if it is not the line mode found at start-up.
  volatile std::sig_atomic_t mode_ = static_cast<std::sig_atomic_t>(Mode::lines);
  // The program has the alternate screen up, though while away it is not shown.
  volatile std::sig_atomic_t alternate_screen_ = 0;
  volatile std::sig_atomic_t redraw_requested_ = 0;
  volatile std::sig_atomic_t resume_frame_ready_ = 0;
  std::string resume_frame_;
  LinesAfterPicture lines_after_picture_;
};

// Writes what `fd` takes within a few milliseconds and gives up on the rest; a terminal that
// Ctrl+S paused is started again first. Safe in a signal handler.
bool write_briefly(int fd, std::string_view bytes) noexcept;

// Whether the terminal `fd` has hung up (its line dropped, the other side of a pseudo-terminal
// closed): nothing will come from it any more.
bool terminal_hung_up(int fd) noexcept;

}  // namespace host
