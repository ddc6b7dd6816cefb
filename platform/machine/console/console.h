// The PC's console, made when the display is attached: standard output, standard input, the
// keyboard the key test asks, and the hold after a fault. Here, and only here, it is decided
// who types the replies and which keyboard the key test asks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/machine/console/standard_input.h"
#include "platform/machine/console/standard_output.h"
#include "platform/machine/console/standard_streams.h"

namespace host {

class DisplayKeyboard;
class Hold;
class HostLines;
class Keyboard;
class LineSource;
class Monitor;
class Screen;
class Terminal;

class Console {
 public:
  // `terminal_keys`: the terminal that shows the picture, to read keys from when standard input
  // is not it (-1: none shows it); `key_after`: a scripted key once that many key tests have
  // found none.
  // `lines`: where the console says that no key can stop the plot.
  Console(const StandardStreams& streams, int terminal_keys, Screen& screen, Terminal& terminal,
          Monitor& monitor, HostLines& lines, std::optional<std::uint64_t> key_after);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  StandardOutput& output() { return output_; }
  StandardInput& input() { return *input_; }

  // The key test: shows the screen, then whether a key waits beyond what the console has read
  // in. Never waits, reads nothing.
  bool key_waiting();
  // Sleeps until `deadline`, as the pace has the plot wait, but no longer than it takes a key to
  // come (or input to arrive) or a break.
  void wait_for_key(std::chrono::steady_clock::time_point deadline);
  // Whether someone at the keyboard can dismiss a held picture.
  bool can_hold() const { return hold_ != nullptr; }
  // Shows the held picture until it is dismissed.
  void hold();

 private:
  Monitor& monitor_;
  HostLines& host_lines_;
  bool said_no_key_comes_ = false;
  StandardOutput output_;
  std::unique_ptr<DisplayKeyboard> display_keyboard_;
  std::unique_ptr<LineSource> lines_;
  std::unique_ptr<StandardInput> input_;
  std::unique_ptr<Keyboard> terminal_keyboard_;  // the controlling terminal's, beside the input's
  std::unique_ptr<Keyboard> input_keyboard_;     // standard input's, unless the display types
  std::unique_ptr<Keyboard> other_keyboard_;     // scripted, or the display's and the input's
  Keyboard* key_test_ = nullptr;                 // the one the key test asks
  std::unique_ptr<Hold> hold_;
};

}  // namespace host
