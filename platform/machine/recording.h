// The run's recording: the screen as an animated GIF, from the moment a graphics mode is set
// until the program leaves it (or a break or a fault ends the run), written to the file the
// settings name. A frame when the mode is set, one while each reply is awaited, one every so
// many batches of dots and one whenever the screen is about to be cleared, the last of them the
// picture the screenshot holds. The frames play at the plot's pace, or a given factor faster.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/gif_animation.h"

namespace host {

class HostLines;
class Screen;

struct RecordingPace {
  std::uint32_t dots_per_second = 1200;   // the plot's pace (`max` is recorded at the default)
  std::uint32_t batches_per_frame = 0;    // 0: enough for a tenth of a second as played
  std::uint32_t speedup = 1;              // the plot plays this many times faster
};

// When each frame is shown, in centiseconds from the start, as the plot's pace puts it: a batch
// takes its twenty dots' time, divided by the speed-up; a moment the program waits on (a reply, a
// clearing screen) is held long enough to be seen. Each frame's delay is the difference of two
// rounded times, so rounding never adds up over a long recording.
class FrameClock {
 public:
  static constexpr int dots_per_batch = 20;
  static constexpr std::uint64_t held_moment_us = 1'000'000;  // a prompt, a clearing screen
  static constexpr std::uint64_t last_frame_us = 3'000'000;   // before the loop starts again
  // Browsers show a frame of under 2 centiseconds for a tenth of a second.
  static constexpr int shortest_frame = 2;

  explicit FrameClock(const RecordingPace& pace);

  std::uint32_t batches_per_frame() const { return batches_per_frame_; }
  // Time passes: `batches` drawn, a held moment, the last frame's time.
  void batches_drawn(std::uint64_t batches) { dots_ += batches * dots_per_batch; }
  void held_moment() { held_us_ += held_moment_us; }
  void last_frame() { held_us_ += last_frame_us; }
  // The centiseconds since the time last taken (at least the shortest frame), and now the time
  // taken.
  int take_delay();

 private:
  // The plot plays `dots_per_second_` times `speedup_` dots a second.
  std::uint64_t dots_per_second_;
  std::uint64_t speedup_;
  std::uint32_t batches_per_frame_;
  std::uint64_t dots_ = 0;
  std::uint64_t held_us_ = 0;
  std::uint64_t taken_centiseconds_ = 0;
};

class Recording {
 public:
  // Records nothing when `path` is empty.
  Recording(const Screen& screen, std::string path, const RecordingPace& pace, HostLines& lines);
  ~Recording();

  bool on() const { return !path_.empty(); }
  // A graphics mode was set: the recording starts with its empty screen.
  void mode_set();
  // A reply is awaited, the screen is about to be cleared, or the run ends in the mode: the
  // picture as it stands, held (the screenshot's moments).
  void held_moment();
  // After each key test of the plot, with the batches drawn so far: a frame every so many.
  void batches_drawn(std::uint64_t batches) {
    if (animation_) {
      batches_now_ = batches;
      if (batches % clock_.batches_per_frame() == 0 && batches != batches_at_last_frame_) {
        take(false);
      }
    }
  }
  // The program leaves the graphics mode or ends: the last frame is the one taken last, and the
  // file is written. Nothing is recorded after.
  void finish();

 private:
  // Takes the screen as the next frame; the one taken before is added, now that its time is
  // known.
  void take(bool held);
  void add_pending();
  void fail(const std::string& error);

  const Screen& screen_;
  std::string path_;
  RecordingPace pace_;
  HostLines& lines_;
  FrameClock clock_;
  std::unique_ptr<GifAnimation> animation_;
  std::vector<std::uint8_t> pending_;  // the frame taken last, shown until the next is taken
  bool has_pending_ = false;
  bool pending_held_ = false;
  std::uint64_t batches_now_ = 0;
  std::uint64_t batches_at_last_frame_ = 0;
  bool done_ = false;
};

}  // namespace host
