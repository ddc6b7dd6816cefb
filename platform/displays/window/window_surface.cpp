#include "platform/displays/window/window_surface.h"

#include <cstddef>
#include <cstring>

namespace host {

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
    fitted_ = nullptr;  // the maps are the old mode's
  }
  return true;
}

// The frame in the window's memory as it is now, and which screen pixel each of its pixels
// shows.
void SurfaceCanvas::fit(const SDL_Surface& surface) {
  fitted_ = &surface;
  fitted_width_ = surface.w;
  fitted_height_ = surface.h;
  frame_ = window_layout::picture_frame({surface.w, surface.h});
  source_columns_.resize(static_cast<std::size_t>(frame_.width));
  for (int x = 0; x < frame_.width; ++x) {
    source_columns_[static_cast<std::size_t>(x)] =
        window_layout::source_under(x, width_, frame_.width);
  }
  source_rows_.resize(static_cast<std::size_t>(frame_.height));
  for (int y = 0; y < frame_.height; ++y) {
    source_rows_[static_cast<std::size_t>(y)] =
        window_layout::source_under(y, height_, frame_.height);
  }
}

void SurfaceCanvas::draw_letterbox(SDL_Surface& surface) const {
  const Uint32 black = SDL_MapRGB(surface.format, 0, 0, 0);
  const int below = frame_.y + frame_.height;
  const int right = frame_.x + frame_.width;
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

template <typename Pixel>
void SurfaceCanvas::draw_in(SDL_Surface& surface, const Screen& screen, window_layout::Span rows,
                            window_layout::Span columns) const {
  const std::uint8_t* pixels = screen.pixels();
  const auto row_bytes = static_cast<std::size_t>(columns.end - columns.first) * sizeof(Pixel);
  auto* origin = static_cast<std::uint8_t*>(surface.pixels) +
                 static_cast<std::ptrdiff_t>(frame_.y) * surface.pitch +
                 static_cast<std::ptrdiff_t>(frame_.x + columns.first) *
                     static_cast<std::ptrdiff_t>(sizeof(Pixel));
  const int* source_columns = source_columns_.data() + columns.first;
  const int width = columns.end - columns.first;
  const Pixel* previous = nullptr;
  for (int y = rows.first; y < rows.end; ++y) {
    auto* out = reinterpret_cast<Pixel*>(origin + static_cast<std::ptrdiff_t>(y) * surface.pitch);
    const int source_row = source_rows_[static_cast<std::size_t>(y)];
    if (previous != nullptr && source_rows_[static_cast<std::size_t>(y - 1)] == source_row) {
      std::memcpy(out, previous, row_bytes);  // a screen row stretched over several
    } else {
      const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(source_row) * width_;
      for (int x = 0; x < width; ++x) {
        out[x] = static_cast<Pixel>(colours_[in[source_columns[x]]]);
      }
    }
    previous = out;
  }
}

void SurfaceCanvas::draw(SDL_Surface& surface, const Screen& screen, window_layout::Span rows,
                         window_layout::Span columns) const {
  if (surface.format->BytesPerPixel == 4) {
    draw_in<std::uint32_t>(surface, screen, rows, columns);
  } else {
    draw_in<std::uint16_t>(surface, screen, rows, columns);
  }
}

void SurfaceCanvas::show(const Screen& screen, std::span<const RowRun> changed, bool whole) {
  // The window's memory is made afresh when the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || width_ <= 0 ||
      (surface->format->BytesPerPixel != 2 && surface->format->BytesPerPixel != 4)) {
    return;
  }
  if (surface != fitted_ || surface->w != fitted_width_ || surface->h != fitted_height_) {
    fit(*surface);
    whole = true;
  }
  for (int i = 0; i < screen.mode().colours; ++i) {
    const std::uint32_t rgb = screen.palette()[i];
    colours_[static_cast<std::size_t>(i)] =
        SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                   static_cast<Uint8>(rgb));
  }
  if (whole) {
    draw_letterbox(*surface);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  sent_.clear();
  if (whole) {
    draw(*surface, screen, {0, frame_.height}, {0, frame_.width});
  } else {
    for (const RowRun& run : changed) {
      const window_layout::Span rows =
          window_layout::destinations_showing(run.first, run.last, height_, frame_.height);
      const window_layout::Span columns = window_layout::destinations_showing(
          run.first_column, run.last_column, width_, frame_.width);
      if (rows.first < rows.end && columns.first < columns.end) {
        draw(*surface, screen, rows, columns);
        sent_.push_back(SDL_Rect{frame_.x + columns.first, frame_.y + rows.first,
                                 columns.end - columns.first, rows.end - rows.first});
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!sent_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
  }
}

}  // namespace host
