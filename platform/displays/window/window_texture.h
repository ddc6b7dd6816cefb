// The picture through a renderer: the screen's rows into a streaming texture, which the
// renderer (a graphics card, as a rule) stretches into the window at each frame. Where the window
// is smaller than the screen, the processor first shrinks the rows into the texture, keeping
// every lit pixel, so the renderer only ever stretches.
#pragma once

#include <SDL_render.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_layout.h"
#include "platform/displays/window/window_scaling.h"

namespace host {

struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
using RendererHandle = std::unique_ptr<SDL_Renderer, RendererDeleter>;

class TextureCanvas final : public WindowCanvas {
 public:
  explicit TextureCanvas(RendererHandle renderer) : renderer_(std::move(renderer)) {}
  ~TextureCanvas() override;
  TextureCanvas(const TextureCanvas&) = delete;
  TextureCanvas& operator=(const TextureCanvas&) = delete;

  bool set_size(int width, int height) override;
  void show(const Screen& screen, std::span<const RowRun> changed, bool whole,
            const std::optional<CursorMark>& cursor) override;

 private:
  // Makes the texture for a frame of this size; false when it cannot be had.
  bool fit(window_layout::Frame frame);
  // Copies the texture's rows that show screen rows first..last through the palette into it.
  void upload(const Screen& screen, int first, int last);

  RendererHandle renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  // The frame the texture was made for, and the texture's own size: the screen's, or the
  // frame's along a side where the frame is the shorter.
  window_layout::Frame frame_{};
  bool fitted_ = false;
  ScreenScaler scaler_;
};

}  // namespace host
