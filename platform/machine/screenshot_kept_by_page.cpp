// The web page's screenshot: the picture is handed to the page, which paints it into its canvas
// and keeps it there once the program ends, for the page's button to save as a PNG. The page
// has no files to write; `path` is the name it saves under.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "platform/machine/screenshot_writer.h"
#include "platform/screen/screen.h"

// clang-format off
EM_JS(void, hypotrochoid_page_keep_screenshot, (const std::uint8_t* pixels, int width, int height,
                                                const std::uint32_t* palette, int colours), {
  Module.page.keepScreenshot(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                             HEAPU32.subarray(palette >> 2, (palette >> 2) + colours));
});
// clang-format on

namespace host {

bool write_screenshot(const Screen& screen, const std::string& /*path*/, std::string& /*error*/) {
  hypotrochoid_page_keep_screenshot(screen.pixels(), screen.width(), screen.height(),
                                    screen.palette(), screen.mode().colours);
  return true;
}

}  // namespace host
