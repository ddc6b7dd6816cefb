// The console run-time's streams: standard output through a 512-byte buffer in text mode,
// standard error unbuffered, standard input read in blocks, and the keyboard the key test
// asks. In a graphics mode the screen is the console: text is drawn on it as it is written.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/system/last_lines.h"

namespace host {

class Screen;
class Terminal;

struct StandardStreams {
  int input = 0;
  int output = 1;
  int error = 2;
};

class Console {
 public:
  static constexpr std::size_t buffer_size = 512;

  Console(Screen& screen, Terminal& terminal) : screen_(screen), terminal_(terminal) {}

  // Asks the system what each stream is; nothing shows the screen yet.
  void start(const StandardStreams& streams);
  DisplayStreams streams() const;
  // The display that shows the screen (null: none), and what it is; `key_after`: a scripted
  // key once that many key tests have found none.
  void attach(Display* display, DisplayChoice kind, std::optional<std::uint64_t> key_after);

  // Text for standard output, in text mode: "\n" goes out as CR LF. Buffered.
  void print(std::string_view text);
  // Empties the output buffer when standard output is a character device, as every printf does.
  void end_print();
  // The run-time's own messages on standard error: the bytes as they stand, unbuffered.
  void report(std::string_view bytes);
  // Writes out what the output buffer holds.
  void flush();
  // Whether bytes for standard error were shown only on the screen (a terminal under a
  // display), so they must be written again once the normal screen is back.
  bool error_shown_only_on_screen() const;
  // Writes again the last screenful of what standard error showed only on the screen, once the
  // terminal's normal screen is back, so that it stays in the scrollback.
  void write_error_shown_only_on_screen();

  // The next input character, CR LF read as LF; -1 once input has ended, for good.
  int read_character();
  // The one character that a read may put back; it is read next.
  void put_back(int c);

  // The key test: shows the screen, then whether a key waits beyond what the console has read
  // in. Never waits, reads nothing.
  bool key_waiting();
  // Sleeps until `deadline`, as the pace has the plot wait, but no longer than it takes a key to
  // come (or input to arrive) or a break; meanwhile the display follows what happens to it.
  void wait_for_key(std::chrono::steady_clock::time_point deadline);
  // Whether the keyboard is the display's own or the terminal's: someone can dismiss a picture.
  bool someone_at_the_keyboard() const;
  // Shows the held picture until a key is pressed (and read) or the display is closed.
  void wait_for_dismissal();

 private:
  struct Output {
    int fd = -1;
    bool character_device = false;
    bool terminal = false;
  };
  enum class InputKind { closed, terminal, file, pipe, device };
  enum class Keyboard { scripted, display, terminal, file, pipe, none };

  void emit(const Output& output, std::string_view bytes);
  int next_byte();
  bool fill();
  bool look_for_key();
  bool key_on_terminal();
  // While a display's keyboard types, input may still be a terminal, and it may hang up: that
  // is a break too. Looked at where the console waits.
  void notice_hang_up();
  // The descriptor that a key or more input arrives on, to wait on; -1 when there is none to
  // wait on, or when it cannot tell (a file never waits).
  int key_descriptor() const;
  // Whether input has arrived beyond what has been read in; never waits.
  bool more_input_arrived() const;
  // The line feed of a CR LF whose carriage return ended what had arrived then belongs to the
  // line already read: once it arrives it is taken, and is no key.
  void take_split_line_feed();
  // The next byte of a file, a pipe or a socket, left there to be read; false when none has
  // arrived.
  bool peek_input(char& next) const;
  // A line typed on the display's own keyboard, echoed on the screen as it is edited.
  std::size_t read_typed_line();
  void show(Moment moment);

  Screen& screen_;
  Terminal& terminal_;
  Display* display_ = nullptr;
  DisplayChoice display_kind_ = DisplayChoice::none;

  Output output_;
  Output error_;
  LastLines error_only_on_screen_;
  std::array<char, buffer_size> output_buffer_{};
  std::size_t output_used_ = 0;

  int input_fd_ = -1;
  InputKind input_kind_ = InputKind::closed;
  Keyboard keyboard_ = Keyboard::none;
  std::array<char, buffer_size> input_buffer_{};
  std::size_t input_next_ = 0;
  std::size_t input_end_ = 0;
  int put_back_ = -1;
  bool input_ended_ = false;
  bool cr_ended_block_ = false;  // a block's last byte was a carriage return
  std::uint64_t key_tests_left_ = 0;
  std::int64_t next_look_ns_ = 0;  // when the key test next asks the system
  bool key_seen_ = false;
  int display_key_ = no_key;  // a key taken from the display's keyboard, not yet read
  bool typing_on_display_ = false;
};

}  // namespace host
