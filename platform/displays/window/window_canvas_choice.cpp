#include "platform/displays/window/window_canvas_choice.h"

#include <SDL.h>

#include "platform/displays/window/window_surface.h"
#include "platform/displays/window/window_texture.h"

namespace host {
namespace {

// Whether the user named a renderer that draws on a graphics card (SDL_RENDER_DRIVER): SDL's
// own software renderer, named or not, would scale and send the whole window at each frame.
bool renderer_asked_for() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver != nullptr && *driver != '\0' && SDL_strcasecmp(driver, "software") != 0;
}

}  // namespace

// The processor draws the picture straight into the window's memory, shared with the X server,
// and only the rows that changed. That is all a 640 x 480 screen needs; an OpenGL renderer
// would map its driver and start its threads first (drawn by the processor, as on a virtual
// desktop: 2.5 GB of address space and a thread a core), more than a small machine or a
// container's limit allows. A renderer only where the user names one, or where the window has
// no memory of its own (Wayland); each on a window of its own.
std::unique_ptr<WindowCanvas> make_canvas(WindowHandle& window) {
  const bool named_renderer = renderer_asked_for();
  if (!named_renderer && SurfaceCanvas::usable(window.get())) {
    return std::make_unique<SurfaceCanvas>(window.get());
  }
  if (!named_renderer) {
    window = window_toplevel::make();
  }
  RendererHandle renderer{window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr};
  if (renderer) {
    return std::make_unique<TextureCanvas>(std::move(renderer));
  }
  if (named_renderer) {
    // The named renderer cannot be had: the window's memory after all.
    window = window_toplevel::make();
    if (window && SurfaceCanvas::usable(window.get())) {
      return std::make_unique<SurfaceCanvas>(window.get());
    }
  }
  return nullptr;
}

}  // namespace host
