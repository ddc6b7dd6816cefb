// The calls from the program into the page's script (web/page.js), which owns the canvas, the
// keys typed on the page and the browser's event loop. Only the web build has them.
#pragma once

#include <cstdint>

namespace host {

class Screen;

namespace page_script {

// Paints the screen into the page's canvas, one canvas pixel per screen pixel, resizing the
// canvas to the mode.
void paint(const Screen& screen);
// The text cursor, drawn over the canvas (never into it): an underline of `height` pixels at
// (x, y) in the screen's pixels, `width` wide, in colour 0xRRGGBB; or none.
void show_cursor(int x, int y, int width, int height, std::uint32_t colour);
void hide_cursor();
// The start-up mode is back: the canvas keeps the picture it last held.
void mode_left();
// The program holds the picture after a fault until a key.
void holding();
// The plot has drawn this many batches so far (told a few times a second, and when it stops).
void plotting(std::uint64_t batches);

// The next key typed on the page or tap on its picture: a character code (0 for a key that
// types none), or -1 when none is waiting.
int take_key();
// Whether the pace has waited since this was last asked.
bool paused_since_asked();
// Hands the browser its turn (drawing, events) and comes back as soon as it has had it.
void yield_to_page();
// Hands the browser its turn for at most `milliseconds`, coming back early when a key or a tap
// comes.
void wait_for_input(double milliseconds);

// Milliseconds on the page's clock.
double now();

}  // namespace page_script
}  // namespace host
