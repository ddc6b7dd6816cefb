/*
 * Keeps a texture no larger than the screen, fills the rows of it that changed and draws it over
 * the whole window at each frame. set_size must succeed before show has anything to draw. show
 * works out the picture's frame from the renderer's current output, calls fit when the frame's
 * size differs from the last one, then upload, and adds the cursor last. fit sets the texture and
 * the scaler together, and upload relies on the two having the same size.
 */
#include "platform/displays/window/window_texture.h"

#include <algorithm>
#include <cstddef>

namespace host {

// The texture goes before the renderer, which is a member and so is destroyed after this body:
// destroying a renderer frees its textures too, and the handle would then be stale.
TextureCanvas::~TextureCanvas() {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
}

bool TextureCanvas::set_size(int width, int height) {
  if (width_ != width || height_ != height) {
    width_ = width;
    height_ = height;
    // Even if the texture's size turns out the same, the scaler still maps from the old screen
    // size, so a fit is forced.
    fitted_ = false;
  }
  // Made now, at the screen's size, so that a mode the renderer cannot show is known at once;
  // the first frame fits it to the window.
  return fitted_ || fit(window_layout::Frame{0, 0, width, height});
}

bool TextureCanvas::fit(window_layout::Frame frame) {
  // Each side is the smaller of frame and screen, and at least 1. For a 640 by 480 screen, a 1280
  // by 960 frame gives a 640 by 480 texture that the renderer doubles; a 320 by 240 frame gives a
  // 320 by 240 texture that the scaler fills.
  const int texture_width = std::clamp(frame.width, 1, width_);
  const int texture_height = std::clamp(frame.height, 1, height_);
  if (texture_ == nullptr || scaler_.width() != texture_width ||
      scaler_.height() != texture_height) {
    if (texture_ != nullptr) {
      SDL_DestroyTexture(texture_);
    }
    texture_ = SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                 SDL_TEXTUREACCESS_STREAMING, texture_width, texture_height);
    if (texture_ == nullptr) {
      // With fitted_ false and no texture, the next show or set_size tries again.
      fitted_ = false;
      return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  }
  scaler_.fit(width_, height_, texture_width, texture_height);
  frame_ = frame;
  fitted_ = true;
  return true;
}

void TextureCanvas::upload(const Screen& screen, int first, int last) {
  const window_layout::Span rows = scaler_.rows_showing(first, last);
  // Rows that show nowhere in the texture leave nothing to lock.
  if (rows.first >= rows.end) {
    return;
  }
  // Locking gives write-only memory that need not hold the old pixels, so every row of this area
  // has to be written. The pointer returned is to the area's first row, not the texture's.
  const SDL_Rect area{0, rows.first, scaler_.width(), rows.end - rows.first};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &area, &locked, &pitch) != 0) {
    return;
  }
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < screen.mode().colours; ++i) {
    colours[static_cast<std::size_t>(i)] = 0xFF000000u | screen.palette()[i];
  }
  scaler_.draw<std::uint32_t>(screen, colours, rows, {0, scaler_.width()},
                              static_cast<std::uint8_t*>(locked), pitch);
  SDL_UnlockTexture(texture_);
}

// The renderer stretches on the graphics card: each frame is drawn whole, and only the rows that
// changed travel to it.
void TextureCanvas::show(const Screen& screen, std::span<const RowRun> changed, bool whole,
                         const std::optional<CursorMark>& cursor) {
  if (width_ <= 0) {
    return;
  }
  int output_width = 0;
  int output_height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
  // Measured at every frame, so a resized window is noticed here without an event.
  const window_layout::Frame frame = window_layout::picture_frame({output_width, output_height});
  if (!fitted_ || frame.width != frame_.width || frame.height != frame_.height) {
    if (!fit(frame)) {
      return;
    }
    // A new texture has no picture yet, and a kept one may have been filled for another screen
    // size, so the changed rows alone would not do.
    whole = true;
  }
  // A frame that only moved needs no new fit, but its place is still recorded.
  frame_ = frame;
  if (whole) {
    upload(screen, 0, height_ - 1);
  } else if (!changed.empty()) {
    // One lock spans from the first run to the last, with the unchanged rows between: runs 10..12
    // and 200..201 send 10..201. This needs the runs in ascending order.
    upload(screen, changed.front().first, changed.back().last);
  }
  SDL_Renderer* renderer = renderer_.get();
  const SDL_Rect target{frame.x, frame.y, frame.width, frame.height};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture_, nullptr, &target);
  // Drawn over the copy and never into the texture, so a cursor that moves or goes leaves nothing
  // to restore.
  if (cursor) {
    // Where the cursor's screen pixels land in the frame, as the picture's own would.
    const window_layout::Span rows = window_layout::destinations_showing(
        cursor->y, cursor->y + cursor->height - 1, height_, frame.height);
    const window_layout::Span columns = window_layout::destinations_showing(
        cursor->x, cursor->x + cursor->width - 1, width_, frame.width);
    const SDL_Rect box{frame.x + columns.first, frame.y + rows.first, columns.end - columns.first,
                       rows.end - rows.first};
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(cursor->rgb >> 16),
                           static_cast<Uint8>(cursor->rgb >> 8), static_cast<Uint8>(cursor->rgb),
                           SDL_ALPHA_OPAQUE);
    SDL_RenderFillRect(renderer, &box);
  }
  SDL_RenderPresent(renderer);
}

}  // namespace host
