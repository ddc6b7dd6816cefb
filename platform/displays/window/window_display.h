// The window display: an SDL2 window that shows the screen as a PC monitor did, and whose
// keyboard types the console's lines when standard input is a terminal.
#pragma once

#include <memory>

#include "platform/displays/display.h"
#include "platform/displays/window/window_canvas.h"
#include "platform/displays/window/window_toplevel.h"
#include "platform/displays/window/window_video.h"

namespace host {

// The display over SDL's started video, its hidden window and the canvas drawn in it; the
// window is shown when a graphics mode is set.
std::unique_ptr<Display> make_window_display(std::unique_ptr<SdlVideo> video, WindowHandle window,
                                             std::unique_ptr<WindowCanvas> canvas);

}  // namespace host
