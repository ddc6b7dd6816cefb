// The run's recording: the screen as an animated GIF, from the moment a graphics mode is set
// until the program leaves it (or a break or a fault ends the run), written to the file the
// settings name. A frame when the mode is set, one as each reply is awaited, one whenever the
// screen is about to be cleared (the screenshot's moments, so the last frame is the picture the
// screenshot holds), and one at every so many key tests of the plot, a batch of dots apart. The
// frames play at the plot's pace, or a given factor faster.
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
  std::uint32_t dots_per_second = 1200;   // the plot's pace as played
  std::uint32_t key_tests_per_frame = 0;  // 0: a frame a tenth of a second as played
  std::uint32_t speedup = 1;              // the plot plays this many times faster
};

// When each frame is shown, in centiseconds from the start: the plot's dots at their pace,
// divided by the speed-up, and a moment the program waits on (a reply, a clearing screen) held
// long enough to be seen. Each frame's delay is the difference of two rounded times, so rounding
// never adds up over a long recording.
class FrameClock {
 public:
  static constexpr std::uint64_t held_moment_us = 1'000'000;  // a prompt, a clearing screen
  static constexpr std::uint64_t last_frame_us = 3'000'000;   // before the loop starts again
  static constexpr std::uint64_t frame_us = 100'000;  // a frame's time as played, left to itself
  // Browsers show a frame of under 2 centiseconds for a tenth of a second.
  static constexpr int shortest_frame = 2;

  explicit FrameClock(const RecordingPace& pace);

  // Time passes: the plot has drawn `dots` in all, a moment is held, the last frame stands.
  void dots_drawn(std::uint64_t dots) { dots_ = dots; }
  void held_moment() { held_us_ += held_moment_us; }
  void last_frame() { held_us_ += last_frame_us; }
  // The plot's own time, as played, once it has drawn `dots`.
  std::uint64_t plot_us(std::uint64_t dots) const;
  // The centiseconds since the time last taken (at least the shortest frame), and now the time
  // taken.
  int take_delay();

 private:
  std::uint64_t dots_per_second_played_;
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
  // A graphics mode was set (the recording starts with its empty screen), or the start-up mode
  // restored (it ends).
  void mode_changed();
  // A reply is awaited, the screen is about to be cleared, or the run ends in the mode: the
  // picture as it stands, held.
  void held_moment();
  // At each key test of the plot, with the dots drawn so far: the first key test comes before
  // the first batch, each after one more. Cheap when nothing is recorded.
  void key_tested(std::uint64_t dots) {
    if (animation_) {
      frame_if_due(dots);
    }
  }
  // The program leaves the graphics mode or ends: the last frame is the one taken last, and the
  // file is written. Nothing is recorded after.
  void finish();

 private:
  void start();
  void frame_if_due(std::uint64_t dots);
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
  std::uint64_t pending_dots_ = 0;
  std::uint64_t dots_now_ = 0;
  std::uint64_t key_tests_ = 0;
  std::uint64_t next_frame_us_ = 0;  // left to itself, the plot's time of its next frame
  bool done_ = false;
};

}  // namespace host
