#include "platform/machine/console/console.h"

#include "platform/machine/console/absent_keyboard.h"
#include "platform/machine/console/display_hold.h"
#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/console/either_keyboard.h"
#include "platform/machine/console/key_wait.h"
#include "platform/machine/console/line_editor.h"
#include "platform/machine/console/scripted_keyboard.h"
#include "platform/machine/console/stream_keyboard.h"
#include "platform/machine/console/stream_lines.h"
#include "platform/machine/console/terminal_hold.h"
#include "platform/machine/console/terminal_keyboard.h"
#include "platform/machine/host_lines.h"
#include "platform/machine/monitor.h"

namespace host {
namespace {

// A display with a keyboard of its own types the replies unless they come from a file or a
// pipe: a program started from a desktop's menu has /dev/null or nothing at all for its input.
bool replies_typed_on_display(const Monitor& monitor, InputKind input) {
  return monitor.has_keyboard() && input != InputKind::file && input != InputKind::pipe;
}

// Standard input as a keyboard: the terminal, or input beyond what was read from a file or a
// pipe; a closed input or a device gives no keys.
std::unique_ptr<Keyboard> keyboard_of_input(InputKind kind, int fd, Terminal& terminal,
                                            StandardInput& input) {
  switch (kind) {
    case InputKind::terminal:
      return std::make_unique<TerminalKeyboard>(fd, terminal, input);
    case InputKind::file:
      return std::make_unique<StreamKeyboard>(input, -1);
    case InputKind::pipe:
      return std::make_unique<StreamKeyboard>(input, fd);
    case InputKind::closed:
    case InputKind::device:
      break;
  }
  return std::make_unique<AbsentKeyboard>();
}

}  // namespace

Console::Console(const StandardStreams& streams, int terminal_keys, Screen& screen,
                 Terminal& terminal, Monitor& monitor, HostLines& lines,
                 std::optional<std::uint64_t> key_after)
    : monitor_(monitor),
      host_lines_(lines),
      output_(screen, streams.output, streams.error, monitor.shows_picture(),
              terminal.lines_after_picture()) {
  int reply_fd = streams.input;
  InputKind kind = input_kind(reply_fd);
  // The terminal that shows the picture types the replies, as a window would, unless they come
  // from a file or a pipe (a program started with its input on /dev/null, say).
  const bool replies_from_stream = kind == InputKind::file || kind == InputKind::pipe;
  if (terminal_keys >= 0 && !replies_from_stream) {
    reply_fd = terminal_keys;
    kind = InputKind::terminal;
  }
  const bool typed_on_display = replies_typed_on_display(monitor, kind);
  if (monitor.has_keyboard()) {
    display_keyboard_ =
        std::make_unique<DisplayKeyboard>(monitor, kind == InputKind::terminal ? reply_fd : -1);
  }
  if (typed_on_display) {
    lines_ = std::make_unique<LineEditor>(*display_keyboard_, monitor, screen);
  } else {
    lines_ = std::make_unique<StreamLines>(reply_fd, kind == InputKind::terminal, terminal, monitor,
                                           screen);
  }
  input_ = std::make_unique<StandardInput>(reply_fd, kind, *lines_);

  if (key_after) {
    other_keyboard_ = std::make_unique<ScriptedKeyboard>(*key_after);
    key_test_ = other_keyboard_.get();
  } else if (typed_on_display) {
    // The key test asks the keyboard that the line editor reads, so a key it found is read first.
    key_test_ = display_keyboard_.get();
  } else if (display_keyboard_) {
    // The replies come from a file or a pipe; whoever watches the display can still stop the
    // plot, besides input beyond the replies.
    input_keyboard_ = keyboard_of_input(kind, reply_fd, terminal, *input_);
    other_keyboard_ = std::make_unique<EitherKeyboard>(*display_keyboard_, *input_keyboard_);
    key_test_ = other_keyboard_.get();
  } else if (terminal_keys >= 0 && replies_from_stream) {
    // A key at the terminal that shows the picture stops the plot, besides input beyond the
    // replies.
    terminal_keyboard_ = std::make_unique<TerminalKeyboard>(terminal_keys, terminal, *input_);
    input_keyboard_ = keyboard_of_input(kind, reply_fd, terminal, *input_);
    other_keyboard_ = std::make_unique<EitherKeyboard>(*terminal_keyboard_, *input_keyboard_);
    key_test_ = other_keyboard_.get();
  } else {
    input_keyboard_ = keyboard_of_input(kind, reply_fd, terminal, *input_);
    key_test_ = input_keyboard_.get();
  }

  // Only those who watch the picture and type on its keyboard can dismiss it: on the display's
  // own keyboard, or on the terminal that shows it.
  if (typed_on_display) {
    hold_ = std::make_unique<DisplayHold>(*display_keyboard_, monitor);
  } else if (monitor.shows_picture() && kind == InputKind::terminal) {
    hold_ = std::make_unique<TerminalHold>(reply_fd, terminal, monitor);
  }
}

Console::~Console() = default;

bool Console::key_waiting() {
  monitor_.drawing();
  if (key_test_->key_waiting()) {
    return true;
  }
  // The plot goes on, as the PC's would; whoever started it learns how to end it.
  if (!said_no_key_comes_ && !key_test_->may_give_a_key()) [[unlikely]] {
    said_no_key_comes_ = true;
    host_lines_.write(
        "hypotrochoid: no key can come to stop the plot: end it with a signal (Ctrl+C), or set "
        "HYPOTROCHOID_KEY_AFTER");
  }
  return false;
}

void Console::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  host::wait_for_key(*key_test_, monitor_, deadline);
}

void Console::hold() {
  hold_->wait_for_dismissal();
}

}  // namespace host
