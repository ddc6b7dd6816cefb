#include "platform/displays/window/window_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/displays/window/window_clock.h"
#include "platform/screen/screen.h"

namespace host {
namespace {

using namespace std::chrono_literals;

constexpr window_clock::Duration frame_interval =
    std::chrono::duration_cast<window_clock::Duration>(1s) / 60;
// Frames are spaced so that presenting them takes at most a share of the time. Where presenting
// is cheap (a graphics card) that is every 60th of a second; where it is dear (rendering in
// software, a virtual desktop) the window shows fewer frames and the program stays light.
// While the plot runs flat out the share is smaller still, so that it keeps its speed.
constexpr double paced_present_share = 0.10;
// However dear, the picture is shown at least this often.
constexpr window_clock::Duration longest_frame_interval = 250ms;
constexpr double busy_present_share = 0.02;
// The plot runs flat out when it keeps the thread busy this much of the time between frames;
// at a set pace it mostly sleeps.
constexpr double busy_share = 0.5;
// Changed rows at most this far apart are sent as one run.
constexpr int rows_sent_together = 4;

}  // namespace

WindowPicture::WindowPicture(std::unique_ptr<WindowCanvas> canvas) : canvas_(std::move(canvas)) {
  changed_.reserve(Screen::max_height);
}

bool WindowPicture::set_mode(int width, int height) {
  uploaded_ = false;
  has_mode_ = canvas_->set_size(width, height);
  return has_mode_;
}

bool WindowPicture::find_changed_rows(const Screen& screen) {
  changed_.clear();
  const int height = screen.height();
  if (!uploaded_ || palette_ != screen.palette()) {
    changed_.push_back(RowRun{0, height - 1, 0, screen.width() - 1});
    return false;
  }
  const std::uint8_t* pixels = screen.pixels();
  const auto row_bytes = static_cast<std::size_t>(screen.width());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* now = pixels + static_cast<std::size_t>(y) * row_bytes;
    const std::uint8_t* shown = uploaded_pixels_.data() + static_cast<std::size_t>(y) * row_bytes;
    if (std::memcmp(now, shown, row_bytes) == 0) {
      continue;
    }
    // The row differs somewhere, so both searches stop within it.
    int first = 0;
    while (now[first] == shown[first]) {
      ++first;
    }
    int last = screen.width() - 1;
    while (now[last] == shown[last]) {
      --last;
    }
    // Rows a few apart go as one: drawing a row again costs less than another rectangle.
    if (!changed_.empty() && y - changed_.back().last <= rows_sent_together) {
      RowRun& run = changed_.back();
      run.last = y;
      run.first_column = std::min(run.first_column, first);
      run.last_column = std::max(run.last_column, last);
    } else {
      changed_.push_back(RowRun{y, y, first, last});
    }
  }
  return true;
}

// What the window now shows, row for row.
void WindowPicture::remember(const Screen& screen) {
  const std::uint8_t* pixels = screen.pixels();
  const auto row_bytes = static_cast<std::size_t>(screen.width());
  for (const RowRun& run : changed_) {
    const std::size_t begin = static_cast<std::size_t>(run.first) * row_bytes;
    const std::size_t end = static_cast<std::size_t>(run.last + 1) * row_bytes;
    std::memcpy(uploaded_pixels_.data() + begin, pixels + begin, end - begin);
  }
  uploaded_ = true;
  palette_ = screen.palette();
  uploaded_changes_ = screen.changes();
}

void WindowPicture::present(const Screen& screen, window_clock::Time now) {
  if (!has_mode_) {
    return;
  }
  bool whole = redraw_;
  if (!uploaded_ || uploaded_changes_ != screen.changes()) {
    whole = !find_changed_rows(screen) || whole;
  } else {
    changed_.clear();
  }
  canvas_->show(screen, changed_, whole, cursor_);
  shown_cursor_ = cursor_;
  remember(screen);
  redraw_ = false;
  schedule_next_frame(now);
}

// Frames keep to a steady beat; one that came late starts the beat afresh. The beat slows to
// what presenting costs.
void WindowPicture::schedule_next_frame(window_clock::Time frame_start) {
  const window_clock::Time now = window_clock::Clock::now();
  const window_clock::ThreadClock::time_point busy_now = window_clock::ThreadClock::now();
  const window_clock::Duration cost = now - frame_start;
  const window_clock::Duration between = frame_start - last_frame_end_;
  const auto plot_busy = busy_now - last_frame_busy_ - cost;
  // What frames usually cost: one dear frame (the first, one after a resize) weighs little.
  present_cost_ =
      present_cost_ == window_clock::Duration::zero() ? cost : (3 * present_cost_ + cost) / 4;
  last_frame_end_ = now;
  last_frame_busy_ = busy_now;
  const bool busy = between > window_clock::Duration::zero() &&
                    std::chrono::duration<double>{plot_busy} >= busy_share * between;
  const double share = busy ? busy_present_share : paced_present_share;
  const window_clock::Duration interval =
      std::clamp(std::chrono::duration_cast<window_clock::Duration>(present_cost_ / share),
                 frame_interval, longest_frame_interval);
  next_frame_ += interval;
  if (next_frame_ <= now || next_frame_ > now + interval) {
    next_frame_ = now + interval;
  }
}

}  // namespace host
