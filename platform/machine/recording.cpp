/*
 * Builds the animation one frame behind the screen: a captured picture waits in `pending_` until
 * the next capture, because only then is its delay known. Setting a graphics mode starts it, key
 * tests and held moments capture, and `finish` adds the waiting frame and writes the file. Success
 * and failure both drop `animation_` and set `done_`, so one object makes at most one recording.
 */
#include "platform/machine/recording.h"

#include <algorithm>
#include <span>

#include "platform/machine/host_lines.h"
#include "platform/machine/recording_writer.h"
#include "platform/screen/screen.h"

namespace host {
namespace {

constexpr std::uint64_t microseconds_per_second = 1'000'000;
constexpr std::uint64_t microseconds_per_centisecond = 10'000;
constexpr int longest_delay = 0xFFFF;  // centiseconds, as the format keeps them

}  // namespace

FrameClock::FrameClock(const RecordingPace& pace)
    : dots_per_second_played_(std::uint64_t{std::max<std::uint32_t>(pace.dots_per_second, 1)} *
                              std::max<std::uint32_t>(pace.speedup, 1)) {}

std::uint64_t FrameClock::plot_us(std::uint64_t dots) const {
  return dots * microseconds_per_second / dots_per_second_played_;
}

int FrameClock::take_delay() {
  // Centiseconds since the start, to the nearest: the plot's dots at their pace, and the holds.
  const std::uint64_t rate = dots_per_second_played_;
  // Adding half a centisecond before the division rounds to the nearest. At 1200 dots a second,
  // 120 dots give 126,000,000 / 12,000,000, so 10.
  const std::uint64_t numerator =
      dots_ * microseconds_per_second + held_us_ * rate + rate * microseconds_per_centisecond / 2;
  const std::uint64_t now = numerator / (rate * microseconds_per_centisecond);
  // The time taken can be ahead of `now` after a frame was stretched to the minimum; the test
  // keeps the unsigned difference from wrapping.
  const std::uint64_t delay = std::max<std::uint64_t>(
      now > taken_centiseconds_ ? now - taken_centiseconds_ : 0, shortest_frame);
  taken_centiseconds_ += delay;
  return static_cast<int>(std::min<std::uint64_t>(delay, longest_delay));
}

Recording::Recording(const Screen& screen, std::string path, const RecordingPace& pace,
                     HostLines& lines)
    : screen_(screen), path_(std::move(path)), pace_(pace), lines_(lines), clock_(pace) {}

Recording::~Recording() = default;

void Recording::mode_changed() {
  if (screen_.graphics()) {
    start();
  } else {
    finish();
  }
}

void Recording::start() {
  if (!on() || done_ || animation_) {
    return;
  }
  // A name that cannot take the file is told at once, not after the whole plot.
  std::string error;
  if (!recording_name_takes_file(path_, error)) {
    fail(error);
    return;
  }
  animation_ = std::make_unique<GifAnimation>(
      screen_.width(), screen_.height(),
      std::span<const std::uint32_t>(screen_.palette(),
                                     static_cast<std::size_t>(screen_.mode().colours)));
  clock_ = FrameClock(pace_);
  take(true);
}

void Recording::held_moment() {
  if (animation_ && screen_.graphics()) {
    take(true);
  }
}

void Recording::frame_if_due(std::uint64_t dots) {
  dots_now_ = dots;
  bool due = false;
  // With 3 key tests per frame, tests 0, 3 and 6 capture.
  if (pace_.key_tests_per_frame != 0) {
    due = key_tests_ % pace_.key_tests_per_frame == 0;
  } else if (clock_.plot_us(dots) >= next_frame_us_) {
    due = true;
    // Steps from the due time, not from the present one, so a late batch does not shift later
    // frames. At 1200 dots a second a frame falls due every 120 dots.
    next_frame_us_ += FrameClock::frame_us;
  }
  ++key_tests_;
  if (due) {
    take(false);
  }
}

void Recording::take(bool held) {
  // A frame of the plot that no dot followed would stand for no time: the new one takes its
  // place (the key came at a frame's batch, say, and the screen is about to be cleared).
  if (has_pending_ && !pending_held_ && dots_now_ == pending_dots_) {
    has_pending_ = false;
  }
  // Must come before `pending_` is overwritten. It can fail and drop the animation, hence the test
  // that follows.
  add_pending();
  if (!animation_) {
    return;
  }
  const std::size_t size = static_cast<std::size_t>(screen_.width()) * screen_.height();
  pending_.assign(screen_.pixels(), screen_.pixels() + size);
  has_pending_ = true;
  pending_held_ = held;
  pending_dots_ = dots_now_;
}

void Recording::add_pending() {
  if (!has_pending_ || !animation_) {
    return;
  }
  // The hold is charged to the frame that was held, so it must reach the clock before the delay is
  // taken.
  if (pending_held_) {
    clock_.held_moment();
  }
  clock_.dots_drawn(dots_now_);
  std::string error;
  has_pending_ = false;
  if (!animation_->add_frame(pending_.data(), clock_.take_delay(), error)) {
    fail(error);
  }
}

void Recording::finish() {
  // Makes a repeated call harmless, as when the mode is left and the run then ends.
  if (!animation_) {
    return;
  }
  std::string error;
  if (has_pending_) {
    has_pending_ = false;
    clock_.last_frame();
    if (!animation_->add_frame(pending_.data(), clock_.take_delay(), error)) {
      fail(error);
      return;
    }
  }
  std::vector<unsigned char> file;
  if (!animation_->finish(file, error) || !write_recording(path_, file, error)) {
    fail(error);
    return;
  }
  animation_.reset();
  done_ = true;
}

// Once the animation is gone, later key tests, held moments and `finish` do nothing, so the line
// is written once.
void Recording::fail(const std::string& error) {
  animation_.reset();
  done_ = true;
  lines_.write("hypotrochoid: cannot write recording " + path_ + ": " + error);
}

}  // namespace host
