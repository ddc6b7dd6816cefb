// The picture drawn by the processor straight into the window's memory (shared with the X
// server): each frame scales only the rows that changed and sends only those rectangles, so
// that a frame costs what it shows, not the whole window.
#pragma once

#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_layout.h"
#include "platform/displays/window/window_scaling.h"

namespace host {

class SurfaceCanvas final : public WindowCanvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

  // Whether the window has memory of its own, in a pixel format this canvas writes.
  static bool usable(SDL_Window* window);

  bool set_size(int width, int height) override;
  void show(const Screen& screen, std::span<const RowRun> changed, bool whole,
            const std::optional<CursorMark>& cursor) override;

 private:
  void fit(const SDL_Surface& surface);
  void draw_letterbox(SDL_Surface& surface) const;
  // The part of the frame in `rows` and `columns` from the screen.
  void draw(SDL_Surface& surface, const Screen& screen, window_layout::Span rows,
            window_layout::Span columns) const;
  // Draws the screen's pixels first_column..last_column of rows first..last again, and sends them.
  void redraw_area(SDL_Surface& surface, const Screen& screen, int first, int last,
                   int first_column, int last_column);
  // The cursor's place in the window.
  SDL_Rect cursor_rectangle(const CursorMark& cursor) const;

  SDL_Window* window_;
  int width_ = 0;
  int height_ = 0;
  // What the frame was last fitted to: the window's memory and its size.
  const SDL_Surface* fitted_ = nullptr;
  int fitted_width_ = 0;
  int fitted_height_ = 0;
  window_layout::Frame frame_{};
  ScreenScaler scaler_;
  std::array<std::uint32_t, 256> colours_{};
  std::vector<SDL_Rect> sent_;
  std::optional<CursorMark> drawn_cursor_;
};

}  // namespace host
