#include "platform/displays/window/window_texture.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/displays/window/window_layout.h"

namespace host {

TextureCanvas::~TextureCanvas() {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
}

bool TextureCanvas::set_size(int width, int height) {
  if (texture_ != nullptr && width_ == width && height_ == height) {
    return true;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
  texture_ = SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) {
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  width_ = width;
  height_ = height;
  return true;
}

// Copies rows first..last through the palette into the texture.
void TextureCanvas::upload(const Screen& screen, int first, int last) {
  const SDL_Rect rows{0, first, width_, last - first + 1};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &rows, &locked, &pitch) != 0) {
    return;
  }
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < screen.mode().colours; ++i) {
    colours[static_cast<std::size_t>(i)] = 0xFF000000u | screen.palette()[i];
  }
  const std::uint8_t* pixels = screen.pixels();
  auto* out = static_cast<std::uint8_t*>(locked);
  for (int y = first; y <= last; ++y, out += pitch) {
    const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * width_;
    auto* row = reinterpret_cast<std::uint32_t*>(out);
    for (int x = 0; x < width_; ++x) {
      row[x] = colours[in[x]];
    }
  }
  SDL_UnlockTexture(texture_);
}

// The renderer scales on the graphics card: each frame is drawn whole, and only the rows that
// changed travel to it.
void TextureCanvas::show(const Screen& screen, std::span<const RowRun> changed, bool /*whole*/) {
  if (texture_ == nullptr) {
    return;
  }
  if (!changed.empty()) {
    upload(screen, changed.front().first, changed.back().last);
  }
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  const window_layout::Frame frame = window_layout::picture_frame({width, height});
  const SDL_Rect target{frame.x, frame.y, frame.width, frame.height};
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_, nullptr, &target);
  SDL_RenderPresent(renderer_.get());
}

}  // namespace host
