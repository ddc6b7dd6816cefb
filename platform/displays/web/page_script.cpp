/*
 * Carries the program's calls over to JavaScript: thin C++ wrappers convert their arguments to
 * types that cross the boundary simply and call EM_JS functions, which forward to methods of
 * `Module.page`. Most return at once, but the two that hand over the browser's turn suspend the
 * whole program until the page wakes it.
 */
#include "platform/displays/web/page_script.h"

#include <emscripten/emscripten.h>

#include "platform/screen/screen.h"

// Each call goes to the page object that the page's script handed the module when it made it.

// clang-format off
EM_JS(void, hypotrochoid_page_paint, (const std::uint8_t* pixels, int width, int height,
                                      const std::uint32_t* palette, int colours), {
  Module.page.paint(HEAPU8.subarray(pixels, pixels + width * height), width, height,
                    HEAPU32.subarray(palette >> 2, (palette >> 2) + colours));
});
EM_JS(void, hypotrochoid_page_show_cursor, (int x, int y, int width, int height, int colour), {
  Module.page.showCursor(x, y, width, height, colour);
});
EM_JS(void, hypotrochoid_page_hide_cursor, (), { Module.page.hideCursor(); });
EM_JS(void, hypotrochoid_page_mode_left, (), { Module.page.modeLeft(); });
EM_JS(void, hypotrochoid_page_holding, (), { Module.page.holding(); });
EM_JS(void, hypotrochoid_page_plotting, (double batches), { Module.page.plotting(batches); });
EM_JS(int, hypotrochoid_page_take_key, (), { return Module.page.takeKey(); });
EM_JS(int, hypotrochoid_page_paused, (), { return Module.page.pausedSinceAsked(); });
// The program is suspended (Asyncify) until the page calls `wake_up`.
EM_JS(void, hypotrochoid_page_yield, (), {
  Asyncify.handleSleep((wake_up) => Module.page.yieldToPage(wake_up));
});
// Without a call to `wake_up` the C++ caller never resumes, so the page must make it on a timeout
// as well as on input.
EM_JS(void, hypotrochoid_page_wait_for_input, (double milliseconds), {
  Asyncify.handleSleep((wake_up) => Module.page.waitForInput(milliseconds, wake_up));
});
// clang-format on

namespace host::page_script {

// The page receives views of the program's memory, not copies. The palette's byte address is
// shifted to index 32-bit words: address 4096 becomes index 1024.
void paint(const Screen& screen) {
  hypotrochoid_page_paint(screen.pixels(), screen.width(), screen.height(), screen.palette(),
                          screen.mode().colours);
}

void show_cursor(int x, int y, int width, int height, std::uint32_t colour) {
  // A 0xRRGGBB colour needs only 24 bits, so the cast keeps it non-negative.
  hypotrochoid_page_show_cursor(x, y, width, height, static_cast<int>(colour));
}

void hide_cursor() {
  hypotrochoid_page_hide_cursor();
}

void mode_left() {
  hypotrochoid_page_mode_left();
}

void holding() {
  hypotrochoid_page_holding();
}

void plotting(std::uint64_t batches) {
  // A double holds whole counts exactly up to 2^53.
  hypotrochoid_page_plotting(static_cast<double>(batches));
}

int take_key() {
  return hypotrochoid_page_take_key();
}

bool paused_since_asked() {
  return hypotrochoid_page_paused() != 0;
}

void yield_to_page() {
  hypotrochoid_page_yield();
}

void wait_for_input(double milliseconds) {
  hypotrochoid_page_wait_for_input(milliseconds);
}

double now() {
  // Fractions of a millisecond matter: the display spaces its clock reads by as little as 0.25.
  return emscripten_get_now();
}

}  // namespace host::page_script
