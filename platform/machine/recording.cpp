#include "platform/machine/recording.h"

#include <algorithm>
#include <span>

#include "platform/machine/host_lines.h"
#include "platform/screen/screen.h"

namespace host {
namespace {

constexpr std::uint64_t microseconds_per_second = 1'000'000;
constexpr std::uint64_t microseconds_per_centisecond = 10'000;
// Frames a second as played, when the step is left to the recording.
constexpr std::uint64_t frames_per_second = 10;

}  // namespace

FrameClock::FrameClock(const RecordingPace& pace)
    : dots_per_second_(std::max<std::uint32_t>(pace.dots_per_second, 1)),
      speedup_(std::max<std::uint32_t>(pace.speedup, 1)),
      batches_per_frame_(pace.batches_per_frame) {
  if (batches_per_frame_ == 0) {
    // Enough batches for a tenth of a second as played.
    const std::uint64_t played_per_second = dots_per_second_ * speedup_;
    const std::uint64_t per_tenth = dots_per_batch * frames_per_second;
    batches_per_frame_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        (played_per_second + per_tenth - 1) / per_tenth, 1, 1'000'000));
  }
}

int FrameClock::take_delay() {
  // Centiseconds since the start, to the nearest: the plot's dots at their pace, and the holds.
  const std::uint64_t rate = dots_per_second_ * speedup_;
  const std::uint64_t numerator =
      dots_ * microseconds_per_second + held_us_ * rate + rate * microseconds_per_centisecond / 2;
  const std::uint64_t now = numerator / (rate * microseconds_per_centisecond);
  const std::uint64_t delay =
      std::max<std::uint64_t>(now > taken_centiseconds_ ? now - taken_centiseconds_ : 0,
                              shortest_frame);
  taken_centiseconds_ += delay;
  return static_cast<int>(std::min<std::uint64_t>(delay, 0xFFFF));
}

Recording::Recording(const Screen& screen, std::string path, const RecordingPace& pace,
                     HostLines& lines)
    : screen_(screen), path_(std::move(path)), pace_(pace), lines_(lines), clock_(pace) {}

Recording::~Recording() = default;

void Recording::mode_set() {
  if (!on() || done_ || animation_ || !screen_.graphics()) {
    return;
  }
  const int colours = screen_.mode().colours;
  animation_ = std::make_unique<GifAnimation>(
      screen_.width(), screen_.height(),
      std::span<const std::uint32_t>(screen_.palette(), static_cast<std::size_t>(colours)));
  clock_ = FrameClock(pace_);
  batches_now_ = 0;
  batches_at_last_frame_ = 0;
  take(true);
}

void Recording::held_moment() {
  if (animation_ && screen_.graphics()) {
    take(true);
  }
}

void Recording::take(bool held) {
  add_pending();
  if (!animation_) {
    return;
  }
  const std::size_t size = static_cast<std::size_t>(screen_.width()) * screen_.height();
  pending_.assign(screen_.pixels(), screen_.pixels() + size);
  has_pending_ = true;
  pending_held_ = held;
  batches_at_last_frame_ = batches_now_;
}

void Recording::add_pending() {
  if (!has_pending_ || !animation_) {
    return;
  }
  if (pending_held_) {
    clock_.held_moment();
  }
  clock_.batches_drawn(batches_now_ - batches_at_last_frame_);
  std::string error;
  if (!animation_->add_frame(pending_.data(), clock_.take_delay(), error)) {
    fail(error);
  }
  has_pending_ = false;
}

void Recording::finish() {
  if (!animation_) {
    return;
  }
  if (has_pending_) {
    clock_.last_frame();
    std::string error;
    if (!animation_->add_frame(pending_.data(), clock_.take_delay(), error)) {
      fail(error);
      return;
    }
    has_pending_ = false;
  }
  std::vector<unsigned char> file;
  std::string error;
  if (!animation_->finish(file, error) || !write_recording(path_, file, error)) {
    fail(error);
    return;
  }
  animation_.reset();
  done_ = true;
}

void Recording::fail(const std::string& error) {
  animation_.reset();
  done_ = true;
  lines_.write("hypotrochoid: cannot write recording " + path_ + ": " + error);
}

}  // namespace host
