#include "platform/machine/console/console.h"

#include "platform/machine/console/absent_keyboard.h"
#include "platform/machine/console/display_hold.h"
#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/console/key_wait.h"
#include "platform/machine/console/line_editor.h"
#include "platform/machine/console/scripted_keyboard.h"
#include "platform/machine/console/stream_keyboard.h"
#include "platform/machine/console/stream_lines.h"
#include "platform/machine/console/terminal_hold.h"
#include "platform/machine/console/terminal_keyboard.h"
#include "platform/machine/monitor.h"

namespace host {
namespace {

// A display with a keyboard of its own types the replies unless they come from a file or a
// pipe: a program started from a desktop's menu has /dev/null or nothing at all for its input.
bool replies_typed_on_display(const Monitor& monitor, InputKind input) {
  return monitor.has_keyboard() && input != InputKind::file && input != InputKind::pipe;
}

}  // namespace

Console::Console(const StandardStreams& streams, Screen& screen, Terminal& terminal,
                 Monitor& monitor, std::optional<std::uint64_t> key_after)
    : monitor_(monitor), output_(screen, streams.output, streams.error, monitor.shows_picture()) {
  const InputKind kind = input_kind(streams.input);
  const bool typed_on_display = replies_typed_on_display(monitor, kind);
  if (typed_on_display) {
    display_keyboard_ = std::make_unique<DisplayKeyboard>(monitor);
    lines_ = std::make_unique<LineEditor>(*display_keyboard_, monitor, screen);
  } else {
    lines_ = std::make_unique<StreamLines>(streams.input, kind == InputKind::terminal, terminal,
                                           monitor, screen);
  }
  input_ = std::make_unique<StandardInput>(streams.input, kind, *lines_);

  if (key_after) {
    keyboard_ = std::make_unique<ScriptedKeyboard>(*key_after);
  } else if (typed_on_display) {
    // The key test asks the keyboard that the line editor reads, so a key it found is read first.
  } else if (kind == InputKind::terminal) {
    keyboard_ = std::make_unique<TerminalKeyboard>(streams.input, terminal, *input_);
  } else if (kind == InputKind::file) {
    keyboard_ = std::make_unique<StreamKeyboard>(*input_, -1);
  } else if (kind == InputKind::pipe) {
    keyboard_ = std::make_unique<StreamKeyboard>(*input_, streams.input);
  } else {
    keyboard_ = std::make_unique<AbsentKeyboard>();
  }
  key_test_ = keyboard_ ? keyboard_.get() : display_keyboard_.get();

  // Only those who watch the picture can dismiss it: on the display's own keyboard, or on the
  // terminal that shows it.
  if (typed_on_display) {
    hold_ = std::make_unique<DisplayHold>(*display_keyboard_, monitor);
  } else if (monitor.shows_picture() && kind == InputKind::terminal) {
    hold_ = std::make_unique<TerminalHold>(streams.input, terminal, monitor);
  }
}

Console::~Console() = default;

bool Console::key_waiting() {
  monitor_.drawing();
  return key_test_->key_waiting();
}

void Console::wait_for_key(std::chrono::steady_clock::time_point deadline) {
  host::wait_for_key(*key_test_, monitor_, deadline);
}

void Console::hold() {
  hold_->wait_for_dismissal();
}

}  // namespace host
