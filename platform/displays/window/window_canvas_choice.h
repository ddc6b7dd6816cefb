// Which canvas the window's picture is drawn on: the window's own memory, drawn by the
// processor, or a renderer's texture.
#pragma once

#include <memory>

#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_toplevel.h"

namespace host {

// The canvas for `window`, which it may replace with a new window of its own making (SDL gives
// a window either memory of its own or a renderer, never both); null when none can be had.
std::unique_ptr<WindowCanvas> make_canvas(WindowHandle& window);

}  // namespace host
