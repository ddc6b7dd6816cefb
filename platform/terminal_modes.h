// The modes of the terminal that standard input reads from. Lines are read in the terminal's
// own line mode; keys are tested for with the terminal out of line mode and without echo. The
// modes found at start-up are put back on every way out, from a signal handler too.
#pragma once

#include <termios.h>

namespace host {

class TerminalModes {
 public:
  // Remembers the modes of `fd` if it is a terminal; otherwise the others do nothing.
  void save(int fd);
  bool saved() const { return saved_; }

  // Single keys, unechoed, can be tested for; Ctrl+C still interrupts.
  void keys();
  // The modes found at start-up, for reading lines.
  void lines();
  // The modes found at start-up. Safe in a signal handler.
  void restore() const noexcept;

 private:
  int fd_ = -1;
  bool saved_ = false;
  bool in_keys_ = false;
  termios original_{};
};

}  // namespace host
