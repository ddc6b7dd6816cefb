/*
 * Builds the console's parts from the choice `wire_console` makes, then passes key tests, waits
 * and the hold on to them. Replies reach `input_` through one `LineSource`, whether typed on the
 * display or read from a descriptor. The key test and the pace's wait share `key_test_`, which
 * keeps bare pointers to keyboards held in this object. So the constructor's order matters: the
 * display's keyboard comes before the line editor and the hold that use it, and `input_` before
 * the keyboards that take it.
 */
#include "platform/machine/console/console.h"

#include "platform/machine/console/console_wiring.h"
#include "platform/machine/console/display_hold.h"
#include "platform/machine/console/key_wait.h"
#include "platform/machine/console/line_editor.h"
#include "platform/machine/console/stream_lines.h"
#include "platform/machine/console/terminal_hold.h"
#include "platform/machine/host_lines.h"
#include "platform/machine/monitor.h"

namespace host {

Console::Console(const StandardStreams& streams, int terminal_keys, Screen& screen,
                 Terminal& terminal, Monitor& monitor, HostLines& lines,
                 std::optional<std::uint64_t> key_after)
    : monitor_(monitor),
      host_lines_(lines),
      output_(screen, streams.output, streams.error, monitor.shows_picture(),
              terminal.lines_after_picture()) {
  const InputKind input_is = input_kind(streams.input);
  const ConsoleWiring wiring = wire_console({.input = input_is,
                                             .display_keyboard = monitor.has_keyboard(),
                                             .picture_shown = monitor.shows_picture(),
                                             .picture_terminal = terminal_keys >= 0,
                                             .scripted_key = key_after.has_value()});
  // The terminal at hand: the one that shows the picture, else standard input.
  const int terminal_fd = terminal_keys >= 0 ? terminal_keys : streams.input;
  // What the console's input reads, or stands for while the display types the replies.
  const bool on_terminal = wiring.typist == Typist::terminal || wiring.terminal_beside_display;
  // With /dev/null as input and the picture on terminal descriptor 5, replies are read from 5;
  // with a file as input they still come from the file.
  const int reply_fd = on_terminal ? terminal_fd : streams.input;

  if (monitor.has_keyboard()) {
    display_keyboard_.emplace(monitor, wiring.terminal_beside_display ? terminal_fd : -1);
  }
  if (wiring.typist == Typist::display) {
    lines_ = std::make_unique<LineEditor>(*display_keyboard_, monitor, screen);
  } else {
    lines_ = std::make_unique<StreamLines>(reply_fd, wiring.typist == Typist::terminal, terminal,
                                           monitor, screen);
  }
  // The kind must follow `reply_fd`: passing `closed` for a terminal that stands in for a closed
  // input would make `input_` start out ended.
  input_.emplace(reply_fd, on_terminal ? InputKind::terminal : input_is, *lines_);

  // A scripted key is wired alone, and only when `key_after` holds a value, so the dereference is
  // valid.
  if (wiring.key_test.scripted) {
    key_test_.add(scripted_keyboard_.emplace(*key_after));
  }
  if (wiring.key_test.display) {
    key_test_.add(*display_keyboard_);
  }
  if (wiring.key_test.terminal) {
    key_test_.add(terminal_keyboard_.emplace(terminal_fd, terminal, *input_));
  }
  if (wiring.key_test.input) {
    // A pipe can be waited on; a file cannot.
    const int watched_fd = input_is == InputKind::pipe ? streams.input : -1;
    key_test_.add(input_keyboard_.emplace(*input_, watched_fd));
  }

  // With nobody to dismiss the picture `hold_` stays null, which is what `can_hold` reports.
  switch (wiring.holder) {
    case Holder::display:
      hold_ = std::make_unique<DisplayHold>(*display_keyboard_, monitor);
      break;
    case Holder::terminal:
      hold_ = std::make_unique<TerminalHold>(terminal_fd, terminal, monitor);
      break;
    case Holder::nobody:
      break;
  }
}

// Defined here because the header only forward-declares `Hold` and `LineSource`, which the
// `unique_ptr` members need complete to delete.
Console::~Console() = default;

bool Console::key_waiting() {
  monitor_.drawing();
  const KeyAnswer answer = key_test_.ask(Asker::key_test);
  // The plot goes on, as the PC's would; whoever started it learns how to end it.
  if (answer == KeyAnswer::none_can_come && !said_no_key_comes_) [[unlikely]] {
    // Never cleared, so the line is written once however many tests follow.
    said_no_key_comes_ = true;
    host_lines_.write(
        "hypotrochoid: no key can come to stop the plot: end it with a signal (Ctrl+C), or set "
        "HYPOTROCHOID_KEY_AFTER");
  }
  return answer == KeyAnswer::key;
}

void Console::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  // Asks as `Asker::wait`, which leaves a scripted count alone: with `key_after` 3, the fourth key
  // test finds the key however many waits came between. `host::` is needed, as the member hides
  // the free function.
  host::wait_for_key(key_test_, monitor_, deadline);
}

// Call only when `can_hold()` is true: `hold_` is not checked.
void Console::hold() {
  hold_->wait_for_dismissal();
}

}  // namespace host
