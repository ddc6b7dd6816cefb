// The console run-time's streams: standard output through a 512-byte buffer in text mode,
// standard error unbuffered, standard input read in blocks, and the key test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/display.h"
#include "platform/terminal_modes.h"

namespace host {

class Screen;

struct StandardStreams {
  int input = 0;
  int output = 1;
  int error = 2;
};

class Console {
 public:
  static constexpr std::size_t buffer_size = 512;

  // Asks the system what each stream is.
  void start(const StandardStreams& streams);
  DisplayStreams streams() const;

  // Text for standard output, in text mode: "\n" goes out as CR LF. Buffered.
  void print(std::string_view text);
  // Empties the output buffer when standard output is a character device, as every printf does.
  void end_print();
  // The run-time's own messages on standard error: the bytes as they stand, unbuffered.
  void report(std::string_view bytes);
  // Writes out what the output buffer holds.
  void flush();

  // The next input character, CR LF read as LF; -1 once input has ended, for good.
  int read_character();
  // The one character that a read may put back; it is read next.
  void put_back(int c);
  // Whether input waits at standard input beyond what has been read into the buffer. Never
  // waits, reads nothing.
  bool input_waiting();

  const TerminalModes& input_modes() const { return input_modes_; }

 private:
  struct Output {
    int fd = -1;
    bool character_device = false;
    bool terminal = false;
  };
  enum class InputKind { closed, terminal, file, other };

  void emit(const Output& output, std::string_view bytes);
  int next_byte();
  bool fill();
  bool look_for_input();
  // A line typed on the display's own keyboard, echoed on the screen as it is edited.
  std::size_t read_typed_line(Display& display, Screen& screen);

  Output output_;
  Output error_;
  std::array<char, buffer_size> output_buffer_{};
  std::size_t output_used_ = 0;

  int input_fd_ = -1;
  InputKind input_kind_ = InputKind::closed;
  TerminalModes input_modes_;
  std::array<char, buffer_size> input_buffer_{};
  std::size_t input_next_ = 0;
  std::size_t input_end_ = 0;
  int put_back_ = -1;
  bool input_ended_ = false;
  std::int64_t next_look_ns_ = 0;  // when the key test next asks the system
  bool key_seen_ = false;
};

}  // namespace host
