// An animated GIF built frame by frame from indexed pictures of one size and one palette. Each
// frame after the first stores only the rectangle that changed since the one before, with the
// pixels that did not change inside it transparent, so a frame of a plot costs about what its
// new dots cost. Lossless: every frame keeps the picture's own colour indices.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace host {

class GifAnimation {
 public:
  // `palette` as 0xRRGGBB, one entry per colour index the pictures use (at most 255).
  GifAnimation(int width, int height, std::span<const std::uint32_t> palette);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Adds a picture (row-major colour indices, `width` to a row), shown for `centiseconds`
  // before the next one. A picture that did not change is still a frame of its own, so that
  // frame N is always the N-th picture added. False, with the reason in `error`, when the
  // encoder failed; the animation is then of no further use.
  bool add_frame(const std::uint8_t* pixels, int centiseconds, std::string& error);

  // The whole file, played in a loop. No frame may be added after.
  bool finish(std::vector<unsigned char>& file, std::string& error);

  int frames() const { return frames_; }

 private:
  struct Encoder;
  int width_;
  int height_;
  int transparent_;
  int frames_ = 0;
  std::vector<std::uint8_t> shown_;  // the picture as the frames so far leave it
  std::vector<std::uint8_t> line_;
  std::vector<unsigned char> bytes_;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace host
