#include "platform/displays/window/window_cursor.h"

#include <algorithm>

namespace host {

CursorMark underline_at(const Screen& screen, int row, int column) {
  const ScreenMode& mode = screen.mode();
  // Two pixels in the taller cells, one in the 8-pixel ones: thin enough to leave the glyph
  // above it readable, thick enough to be seen.
  const int thickness = mode.cell_height >= 14 ? 2 : 1;
  return CursorMark{column * Screen::cell_width, (row + 1) * mode.cell_height - thickness,
                    Screen::cell_width, thickness, screen.palette()[mode.colours - 1]};
}

void TextCursor::waiting(const Screen& screen, window_clock::Time now) {
  const CursorMark place = underline_at(screen, screen.cursor_row(), screen.cursor_column());
  if (!active_ || screen.changes() != screen_changes_ || place != place_) {
    blinking_since_ = now;  // shown at once wherever typing goes on
  }
  active_ = true;
  screen_changes_ = screen.changes();
  place_ = place;
}

std::optional<CursorMark> TextCursor::mark(window_clock::Time now) const {
  if (!active_) {
    return std::nullopt;
  }
  const window_clock::Duration shown_for = now - blinking_since_;
  if (shown_for >= blinking_for || (shown_for / blink_half) % 2 == 0) {
    return place_;
  }
  return std::nullopt;
}

window_clock::Time TextCursor::next_change(window_clock::Time now) const {
  const window_clock::Duration shown_for = now - blinking_since_;
  if (!active_ || shown_for >= blinking_for) {
    return window_clock::Time::max();
  }
  const window_clock::Time next = blinking_since_ + (shown_for / blink_half + 1) * blink_half;
  return std::min(next, blinking_since_ + blinking_for);
}

}  // namespace host
