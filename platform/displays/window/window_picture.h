// The screen's picture in the window: the rows that changed since the last frame, through the
// palette onto the window's canvas, presented in its 4:3 frame at most 60 times a second, and
// more seldom while the plot runs flat out, so that presenting costs it little.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_clock.h"
#include "platform/screen/screen.h"

namespace host {

class WindowPicture {
 public:
  explicit WindowPicture(std::unique_ptr<WindowCanvas> canvas);

  // A graphics mode of this size is set: the next frame shows it whole.
  bool set_mode(int width, int height);
  // The window has been exposed or resized: the next frame draws it afresh.
  void redraw() { redraw_ = true; }
  // The text cursor to draw over the picture from the next frame on, if any.
  void set_cursor(const std::optional<CursorMark>& cursor) { cursor_ = cursor; }

  // Whether the window shows something other than the screen.
  bool stale(const Screen& screen) const {
    return has_mode_ && (redraw_ || !uploaded_ || uploaded_changes_ != screen.changes() ||
                         cursor_ != shown_cursor_);
  }
  // When the next frame may be presented.
  window_clock::Time next_frame() const { return next_frame_; }

  // Presents the screen now; `now` is when the caller's turn began.
  void present(const Screen& screen, window_clock::Time now);

  // Lets the canvas go without ending it: its window system's connection is gone, and nothing
  // more may be asked of it.
  void abandon() { static_cast<void>(canvas_.release()); }

 private:
  // Gathers the rows that differ from the last frame's into `changed_`; false when the whole
  // screen must go (the first frame of a mode, a new palette).
  bool find_changed_rows(const Screen& screen);
  void remember(const Screen& screen);
  void schedule_next_frame(window_clock::Time frame_start);

  std::unique_ptr<WindowCanvas> canvas_;
  bool has_mode_ = false;
  // The screen as last shown, so that only the rows that changed go again.
  std::array<std::uint8_t, Screen::max_width * Screen::max_height> uploaded_pixels_{};
  std::vector<RowRun> changed_;
  const std::uint32_t* palette_ = nullptr;
  bool uploaded_ = false;
  bool redraw_ = false;
  std::uint64_t uploaded_changes_ = 0;
  std::optional<CursorMark> cursor_;
  std::optional<CursorMark> shown_cursor_;
  window_clock::Time next_frame_{};
  window_clock::Duration present_cost_{};
  window_clock::Time last_frame_end_{};
  window_clock::ThreadClock::time_point last_frame_busy_{};
};

}  // namespace host
