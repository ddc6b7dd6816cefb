// The web page's GIF animation: giflib is not built into the page, so each frame goes to the
// page's own encoder (npm's gifenc, loaded beside the module as `gifenc`). gifenc writes every
// frame at the picture's full size; the pixels that did not change since the frame before are
// its transparent index, as the native file leaves them outside and inside its changed
// rectangle, so that every frame, drawn over the one before, is the same picture.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/gif_animation.h"

// clang-format off
// A new encoder for pictures of this size and palette (0xRRGGBB, `colours` of them, the next
// index transparent), kept by the module; its handle, or 0 when the page has no encoder.
EM_JS(int, hypotrochoid_page_gif_open, (int width, int height, const std::uint32_t* palette,
                                        int colours), {
  if (typeof gifenc === 'undefined') {
    return 0;
  }
  const rgb = [];
  for (const colour of HEAPU32.subarray(palette >> 2, (palette >> 2) + colours)) {
    rgb.push([colour >>> 16 & 0xff, colour >>> 8 & 0xff, colour & 0xff]);
  }
  rgb.push([0, 0, 0]);  // the transparent index's entry, black as the native table's spare ones
  Module.gifAnimations = Module.gifAnimations || [null];
  Module.gifAnimations.push({encoder: gifenc.GIFEncoder(), width, height, palette: rgb,
                             transparent: colours});
  return Module.gifAnimations.length - 1;
});
// Adds a frame of colour indices; an empty string, or why the encoder failed.
EM_JS(char*, hypotrochoid_page_gif_frame, (int handle, const std::uint8_t* pixels,
                                           int centiseconds, int first), {
  const gif = Module.gifAnimations[handle];
  try {
    // Every frame stands as drawn (disposal 1: not disposed), the first with the whole palette
    // and the loop forever.
    gif.encoder.writeFrame(HEAPU8.subarray(pixels, pixels + gif.width * gif.height),
                           gif.width, gif.height, {
      palette: first ? gif.palette : null,
      repeat: 0,
      delay: centiseconds * 10,
      transparent: !first,
      transparentIndex: gif.transparent,
      dispose: 1,
    });
    return 0;
  } catch (error) {
    return allocateUTF8(String(error));
  }
});
// Ends the file; its length in bytes, kept until copied.
EM_JS(int, hypotrochoid_page_gif_finish, (int handle), {
  const gif = Module.gifAnimations[handle];
  gif.encoder.finish();
  gif.file = gif.encoder.bytesView();
  return gif.file.length;
});
EM_JS(void, hypotrochoid_page_gif_copy, (int handle, unsigned char* into), {
  HEAPU8.set(Module.gifAnimations[handle].file, into);
});
EM_JS(void, hypotrochoid_page_gif_close, (int handle), {
  Module.gifAnimations[handle] = null;
});
// clang-format on

namespace host {
namespace {

constexpr int longest_delay = 0xFFFF;  // centiseconds: the field's 16 bits

}  // namespace

struct GifAnimation::Encoder {
  int handle = 0;
  bool finished = false;
  std::vector<std::uint8_t> frame;  // the frame as gifenc takes it: the whole picture
  ~Encoder() {
    if (handle != 0) {
      hypotrochoid_page_gif_close(handle);
    }
  }
};

GifAnimation::GifAnimation(int width, int height, std::span<const std::uint32_t> palette)
    : width_(width),
      height_(height),
      transparent_(static_cast<int>(palette.size())),
      shown_(static_cast<std::size_t>(width) * height, 0),
      encoder_(std::make_unique<Encoder>()) {
  assert(!palette.empty() && palette.size() < 256);
  encoder_->handle =
      hypotrochoid_page_gif_open(width_, height_, palette.data(), static_cast<int>(palette.size()));
  encoder_->frame.resize(static_cast<std::size_t>(width_) * height_);
}

GifAnimation::~GifAnimation() = default;

bool GifAnimation::add_frame(const std::uint8_t* pixels, int centiseconds, std::string& error) {
  if (encoder_->handle == 0 || encoder_->finished) {
    error = "the page has no GIF encoder";
    return false;
  }
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const bool same = frames_ != 0 && shown_[i] == pixels[i];
    encoder_->frame[i] = same ? static_cast<std::uint8_t>(transparent_) : pixels[i];
    shown_[i] = pixels[i];
  }
  if (char* failure =
          hypotrochoid_page_gif_frame(encoder_->handle, encoder_->frame.data(),
                                      std::clamp(centiseconds, 0, longest_delay), frames_ == 0)) {
    error = failure;
    std::free(failure);
    return false;
  }
  ++frames_;
  return true;
}

bool GifAnimation::finish(std::vector<unsigned char>& file, std::string& error) {
  if (encoder_->handle == 0 || encoder_->finished) {
    error = "the page has no GIF encoder";
    return false;
  }
  if (frames_ == 0) {
    error = "no frame was recorded";
    return false;
  }
  encoder_->finished = true;
  file.resize(static_cast<std::size_t>(hypotrochoid_page_gif_finish(encoder_->handle)));
  hypotrochoid_page_gif_copy(encoder_->handle, file.data());
  return true;
}

}  // namespace host
