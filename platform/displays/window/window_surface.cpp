/*
 * Draws the screen directly into the memory SDL keeps for a window. Each call to show fetches that
 * surface, refits the picture when the surface or the mode has changed, converts the palette,
 * redraws all or only the changed parts, paints the cursor on top and tells SDL which areas to put
 * on the display. The frame and the scaler's maps hold for one surface and size, remembered by
 * fit. Rectangles touched in a partial frame gather in sent_, and drawn_cursor_ keeps the last
 * cursor so that the picture under it can be restored.
 */
#include "platform/displays/window/window_surface.h"

#include <cstddef>

namespace host {

// Only pixels of 2 or 4 bytes pass, since draw has a scaler for just those; 8-bit and packed
// 24-bit surfaces are refused.
bool SurfaceCanvas::usable(SDL_Window* window) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format == nullptr) {
    return false;
  }
  const int bytes = surface->format->BytesPerPixel;
  return bytes == 2 || bytes == 4;
}

bool SurfaceCanvas::set_size(int width, int height) {
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    // Null matches no surface, so the next show refits and draws the whole picture.
    fitted_ = nullptr;  // the maps are the old mode's
  }
  return true;
}

// The frame in the window's memory as it is now, and which screen pixels each of its pixels
// shows.
void SurfaceCanvas::fit(const SDL_Surface& surface) {
  fitted_ = &surface;
  fitted_width_ = surface.w;
  fitted_height_ = surface.h;
  frame_ = window_layout::picture_frame({surface.w, surface.h});
  scaler_.fit(width_, height_, frame_.width, frame_.height);
}

void SurfaceCanvas::draw_letterbox(SDL_Surface& surface) const {
  const Uint32 black = SDL_MapRGB(surface.format, 0, 0, 0);
  const int below = frame_.y + frame_.height;
  const int right = frame_.x + frame_.width;
  // The side bands are only as tall as the frame, so no two bands overlap. A 1920 x 1080 surface
  // gets a 1440 x 1080 frame at x = 240: the top and bottom bands have no height and are skipped,
  // and each side band is 240 wide.
  const SDL_Rect bands[] = {
      {0, 0, surface.w, frame_.y},
      {0, below, surface.w, surface.h - below},
      {0, frame_.y, frame_.x, frame_.height},
      {right, frame_.y, surface.w - right, frame_.height},
  };
  for (const SDL_Rect& band : bands) {
    if (band.w > 0 && band.h > 0) {
      SDL_FillRect(&surface, &band, black);
    }
  }
}

void SurfaceCanvas::draw(SDL_Surface& surface, const Screen& screen, window_layout::Span rows,
                         window_layout::Span columns) const {
  const int bytes = surface.format->BytesPerPixel;
  // Points at column 0 of the picture, not at columns.first, because the scaler adds that itself.
  // Rows are stepped by pitch, which is in bytes and may include padding.
  auto* first_row = static_cast<std::uint8_t*>(surface.pixels) +
                    static_cast<std::ptrdiff_t>(frame_.y + rows.first) * surface.pitch +
                    static_cast<std::ptrdiff_t>(frame_.x) * bytes;
  if (bytes == 4) {
    scaler_.draw<std::uint32_t>(screen, colours_, rows, columns, first_row, surface.pitch);
  } else {
    scaler_.draw<std::uint16_t>(screen, colours_, rows, columns, first_row, surface.pitch);
  }
}

void SurfaceCanvas::redraw_area(SDL_Surface& surface, const Screen& screen, int first, int last,
                                int first_column, int last_column) {
  // Turns inclusive screen runs into half-open picture runs. At double width, screen column 10
  // alone becomes [20, 22). When shrinking, a picture pixel shared with unchanged screen pixels is
  // worked out again from all of them.
  const window_layout::Span rows = scaler_.rows_showing(first, last);
  const window_layout::Span columns = scaler_.columns_showing(first_column, last_column);
  if (rows.first < rows.end && columns.first < columns.end) {
    draw(surface, screen, rows, columns);
    sent_.push_back(SDL_Rect{frame_.x + columns.first, frame_.y + rows.first,
                             columns.end - columns.first, rows.end - rows.first});
  }
}

SDL_Rect SurfaceCanvas::cursor_rectangle(const CursorMark& cursor) const {
  const window_layout::Span rows = scaler_.rows_showing(cursor.y, cursor.y + cursor.height - 1);
  const window_layout::Span columns =
      scaler_.columns_showing(cursor.x, cursor.x + cursor.width - 1);
  return SDL_Rect{frame_.x + columns.first, frame_.y + rows.first, columns.end - columns.first,
                  rows.end - rows.first};
}

void SurfaceCanvas::show(const Screen& screen, std::span<const RowRun> changed, bool whole,
                         const std::optional<CursorMark>& cursor) {
  // The window's memory is made afresh when the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || width_ <= 0 ||
      (surface->format->BytesPerPixel != 2 && surface->format->BytesPerPixel != 4)) {
    return;
  }
  // The size is compared as well as the address, because a new surface can be allocated where the
  // old one was. A new surface does not hold the earlier picture, so changed rows alone would not
  // do.
  if (surface != fitted_ || surface->w != fitted_width_ || surface->h != fitted_height_) {
    fit(*surface);
    whole = true;
  }
  // Pixel values depend on the surface's format as well as the palette, so they are made again for
  // each frame. The casts keep the low byte of each shifted value.
  for (int i = 0; i < screen.mode().colours; ++i) {
    const std::uint32_t rgb = screen.palette()[i];
    colours_[static_cast<std::size_t>(i)] =
        SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                   static_cast<Uint8>(rgb));
  }
  if (whole) {
    draw_letterbox(*surface);
  }
  // The lock covers the scaler's direct writes to the pixels; the letterbox and the cursor are
  // filled through SDL outside it.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  sent_.clear();
  if (whole) {
    draw(*surface, screen, {0, frame_.height}, {0, frame_.width});
  } else {
    for (const RowRun& run : changed) {
      redraw_area(*surface, screen, run.first, run.last, run.first_column, run.last_column);
    }
    // The picture comes back where the cursor has left.
    if (drawn_cursor_ && drawn_cursor_ != cursor) {
      const CursorMark& left = *drawn_cursor_;
      redraw_area(*surface, screen, left.y, left.y + left.height - 1, left.x,
                  left.x + left.width - 1);
    }
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  drawn_cursor_ = cursor;
  // Painted last and on each frame, because the rows just drawn may have gone over it.
  if (cursor) {
    const SDL_Rect box = cursor_rectangle(*cursor);
    SDL_FillRect(surface, &box,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(cursor->rgb >> 16),
                            static_cast<Uint8>(cursor->rgb >> 8), static_cast<Uint8>(cursor->rgb)));
    sent_.push_back(box);
  }
  // The letterbox bands are not in sent_, so a whole frame updates the entire window. A partial
  // frame that touched nothing sends nothing.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!sent_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
  }
}

}  // namespace host
