// The window's icon: the program's own, which the build drew, at every size it drew.
#pragma once

#include <SDL_video.h>

#include <cstdint>
#include <span>

namespace host::window_icon {

// One of the icons: its size and its pixels, row by row, as 0xAARRGGBB.
struct Image {
  int width;
  int height;
  std::span<const std::uint32_t> argb;
};

// The icons, smallest first, as the module carries them.
std::span<const std::uint32_t> images();
// The largest of them.
Image largest();

// Sets the icons on the window before it is shown: on X, every size in the window's
// _NET_WM_ICON, so that the window manager picks the one it shows at each place without
// scaling; elsewhere, through SDL, the largest.
void set_on(SDL_Window* window);

}  // namespace host::window_icon
