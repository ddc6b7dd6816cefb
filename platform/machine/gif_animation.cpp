/*
 * Encodes indexed pictures into a GIF held in memory, through giflib. The constructor writes the
 * header, the colour table and the loop extension, and giflib's output reaches bytes_ through a
 * callback. Each added picture is compared with shown_, which is then brought up to date, so
 * pictures must come in display order. Closing the encoder completes the bytes before they are
 * handed over; a null gif marks an encoder that did not start or is already closed, and adding or
 * finishing then fails.
 */
#include "platform/machine/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace host {
namespace {

constexpr int longest_delay = 0xFFFF;  // centiseconds: the field's 16 bits

// UserData is the pointer given to EGifOpen, here the animation's bytes_. Returning the full
// length tells giflib that everything was written.
int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
  auto& bytes = *static_cast<std::vector<unsigned char>*>(gif->UserData);
  bytes.insert(bytes.end(), data, data + length);
  return length;
}

// The smallest colour table the format takes (a power of two) that holds the palette and one
// more entry for transparency.
int table_size(std::size_t colours) {
  int size = 2;
  // Three colours need 4 entries and get 4; 16 need 17 and get 32; 255 fill the largest table,
  // 256.
  while (static_cast<std::size_t>(size) < colours + 1) {
    size *= 2;
  }
  return size;
}

// The changed rectangle: columns [left, right), rows [top, bottom); empty when nothing changed.
struct Rectangle {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

Rectangle changed(const std::uint8_t* before, const std::uint8_t* after, int width, int height) {
  // Starts inside out, so the first difference sets every edge; if no row differs, right stays 0
  // and the box is empty.
  Rectangle box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* old_row = before + static_cast<std::size_t>(y) * width;
    const std::uint8_t* new_row = after + static_cast<std::size_t>(y) * width;
    if (std::memcmp(old_row, new_row, static_cast<std::size_t>(width)) == 0) {
      continue;
    }
    int first = 0;
    // Needs no bound, since memcmp has just found a difference in this row; the same holds for the
    // scan from the right.
    while (old_row[first] == new_row[first]) {
      ++first;
    }
    int last = width - 1;
    while (old_row[last] == new_row[last]) {
      --last;
    }
    box.left = std::min(box.left, first);
    // Right and bottom are exclusive: differences at columns 3 and 7 of row 5 alone give left 3,
    // right 8, top 5, bottom 6.
    box.right = std::max(box.right, last + 1);
    box.top = std::min(box.top, y);
    box.bottom = y + 1;
  }
  return box;
}

}  // namespace

struct GifAnimation::Encoder {
  GifFileType* gif = nullptr;
  // Closing still writes through the callback, so bytes_ must be alive here; it is, because
  // encoder_ is declared after it and is therefore destroyed first.
  ~Encoder() {
    if (gif != nullptr) {
      int ignored = 0;
      EGifCloseFile(gif, &ignored);
    }
  }
  bool failed(int code, std::string& error) {
    error = GifErrorString(code);
    return false;
  }
  bool failed(std::string& error) { return failed(gif->Error, error); }
};

GifAnimation::GifAnimation(int width, int height, std::span<const std::uint32_t> palette)
    : width_(width),
      height_(height),
      transparent_(static_cast<int>(palette.size())),
      shown_(static_cast<std::size_t>(width) * height, 0),
      line_(static_cast<std::size_t>(width)),
      encoder_(std::make_unique<Encoder>()) {
  // The transparent index equals the palette's size, so it must fit in a byte: at most 255.
  assert(!palette.empty() && palette.size() < 256);
  int code = 0;
  encoder_->gif = EGifOpen(&bytes_, write_bytes, &code);
  if (encoder_->gif == nullptr) {
    return;
  }
  // Selects GIF89a, the version that defines the extensions used below.
  EGifSetGifVersion(encoder_->gif, true);
  const int size = table_size(palette.size());
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Each cast keeps the low eight bits: 0x123456 becomes 0x12, 0x34, 0x56.
    colours[i] = GifColorType{static_cast<GifByteType>(palette[i] >> 16),
                              static_cast<GifByteType>(palette[i] >> 8),
                              static_cast<GifByteType>(palette[i])};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  if (map == nullptr || EGifPutScreenDesc(encoder_->gif, width, height, 8, 0, map) == GIF_ERROR) {
    GifFreeMapObject(map);
    int ignored = 0;
    EGifCloseFile(encoder_->gif, &ignored);
    encoder_->gif = nullptr;
    return;
  }
  GifFreeMapObject(map);
  // Played in a loop, as shared moving pictures are.
  static constexpr std::array<GifByteType, 3> forever{1, 0, 0};
  static constexpr char application[] = "NETSCAPE2.0";
  // The length 11 leaves out the string's closing zero. In the data block, the last two bytes are
  // the loop count, where 0 means endless.
  if (EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(encoder_->gif, 11, application) == GIF_ERROR ||
      EGifPutExtensionBlock(encoder_->gif, forever.size(), forever.data()) == GIF_ERROR ||
      EGifPutExtensionTrailer(encoder_->gif) == GIF_ERROR) {
    int ignored = 0;
    EGifCloseFile(encoder_->gif, &ignored);
    encoder_->gif = nullptr;
  }
}

GifAnimation::~GifAnimation() = default;

bool GifAnimation::add_frame(const std::uint8_t* pixels, int centiseconds, std::string& error) {
  if (encoder_->gif == nullptr) {
    error = "the GIF encoder could not start";
    return false;
  }
  // The first picture is written whole, because the zeros in shown_ have not been drawn by any
  // frame.
  Rectangle box = frames_ == 0 ? Rectangle{0, 0, width_, height_}
                               : changed(shown_.data(), pixels, width_, height_);
  if (box.empty()) {
    box = Rectangle{0, 0, 1, 1};  // one transparent pixel: the frame shows what stood
  }
  GraphicsControlBlock control{};
  // Each frame stays in place for the next to draw over; the transparent pixels and the smaller
  // rectangles depend on it.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = std::clamp(centiseconds, 0, longest_delay);
  control.TransparentColor = frames_ == 0 ? NO_TRANSPARENT_COLOR : transparent_;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(encoder_->gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) ==
          GIF_ERROR ||
      EGifPutImageDesc(encoder_->gif, box.left, box.top, box.right - box.left, box.bottom - box.top,
                       false, nullptr) == GIF_ERROR) {
    return encoder_->failed(error);
  }
  for (int y = box.top; y < box.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * width_;
    for (int x = box.left; x < box.right; ++x) {
      const std::uint8_t colour = pixels[row + x];
      const bool same = frames_ != 0 && shown_[row + x] == colour;
      // With 16 colours, a pixel that kept its colour is written as index 16. The line buffer
      // starts at the box's left edge, not at column 0.
      line_[x - box.left] = same ? static_cast<std::uint8_t>(transparent_) : colour;
      shown_[row + x] = colour;
    }
    if (EGifPutLine(encoder_->gif, line_.data(), box.right - box.left) == GIF_ERROR) {
      return encoder_->failed(error);
    }
  }
  ++frames_;
  return true;
}

bool GifAnimation::finish(std::vector<unsigned char>& file, std::string& error) {
  if (encoder_->gif == nullptr) {
    error = "the GIF encoder could not start";
    return false;
  }
  int code = 0;
  // The error comes back through code because closing frees the encoder, whose own Error field can
  // no longer be read.
  const int result = EGifCloseFile(encoder_->gif, &code);
  // Cleared before the result is examined, so that the destructor does not close it a second time
  // after a failure.
  encoder_->gif = nullptr;
  if (result == GIF_ERROR) {
    return encoder_->failed(code, error);
  }
  file = std::move(bytes_);
  bytes_.clear();
  return true;
}

}  // namespace host
