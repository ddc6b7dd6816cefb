// The picture through a renderer: the screen's rows into a streaming texture, which the
// renderer (a graphics card, as a rule) scales into the window at each frame.
#pragma once

#include <SDL_render.h>

#include <memory>
#include <utility>

#include "platform/displays/window/window_canvas.h"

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
  void show(const Screen& screen, std::span<const RowRun> changed, bool whole) override;

 private:
  void upload(const Screen& screen, int first, int last);

  RendererHandle renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace host
