// The PC's console, made when the display is attached: standard output, standard input, the
// keyboards the key test asks, and the hold after a fault, put together as the console's wiring
// (console_wiring.h) chooses from the sources at hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/machine/console/any_keyboard.h"
#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/console/scripted_keyboard.h"
#include "platform/machine/console/standard_input.h"
#include "platform/machine/console/standard_output.h"
#include "platform/machine/console/standard_streams.h"
#include "platform/machine/console/stream_keyboard.h"
#include "platform/machine/console/terminal_keyboard.h"

namespace host {

class Hold;
class HostLines;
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
  // There when the display has a keyboard, whoever types the replies.
  std::optional<DisplayKeyboard> display_keyboard_;
  std::unique_ptr<LineSource> lines_;
  std::optional<StandardInput> input_;
  // Each there when the wiring has the key test ask it.
  std::optional<ScriptedKeyboard> scripted_keyboard_;
  std::optional<TerminalKeyboard> terminal_keyboard_;
  std::optional<StreamKeyboard> input_keyboard_;
  AnyKeyboard key_test_;  // those the key test asks
  std::unique_ptr<Hold> hold_;
};

}  // namespace host
