// The program's icons as the build drew them (tools/icon_maker), carried in the window module
// so that a build that was never installed shows them too. The definitions are generated at
// build time (tools/icon_embedder) from the icons' PNG files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::window_icon_images {

// Every size in turn, smallest first, as X's _NET_WM_ICON lists them: the width, the height,
// then the pixels row by row as 0xAARRGGBB, not premultiplied.
extern const std::uint32_t images[];
extern const std::size_t images_length;

}  // namespace host::window_icon_images
