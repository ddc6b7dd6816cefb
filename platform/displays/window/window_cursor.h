// The text cursor while the console waits for a reply typed in the window: an underline in the
// text colour at the cell where the next character goes. It blinks, shows steadily again at each
// key so that typing can be followed, and after a while without typing stays steady, so that an
// idle window wakes no one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_clock.h"
#include "platform/screen/screen.h"

namespace host {

class TextCursor {
 public:
  static constexpr window_clock::Duration blink_half = std::chrono::milliseconds{530};
  static constexpr window_clock::Duration blinking_for = std::chrono::seconds{10};

  // The console waits for a reply on the screen as it now stands.
  void waiting(const Screen& screen, window_clock::Time now);
  // No reply is awaited.
  void stop() { active_ = false; }
  bool active() const { return active_; }

  // What the window draws now: nothing while it blinks off or while no reply is awaited.
  std::optional<CursorMark> mark(window_clock::Time now) const;
  // When `mark` next changes of itself; Time::max() when it will not.
  window_clock::Time next_change(window_clock::Time now) const;

 private:
  bool active_ = false;
  window_clock::Time blinking_since_{};
  std::uint64_t screen_changes_ = 0;
  CursorMark place_{};
};

// The underline under text cell (row, column) of the screen's mode, in its text colour.
CursorMark underline_at(const Screen& screen, int row, int column);

}  // namespace host
