/*
 * Carries out the drawing services on the machine's screen, keeping the current colour and
 * position in one shared state object. Each service settles pending breaks and arithmetic faults
 * first, a step that may end the program instead of returning. Setting a mode resets colour and
 * position; later calls change them, and lines and dots are drawn from them.
 */
#include "platform/services/graphics.h"

#include <array>
#include <cstdlib>

#include "platform/machine/machine.h"
#include "platform/services/graphics_state.h"
#include "platform/services/runtime.h"

namespace pc {
namespace {

constexpr std::int16_t start_up_text_rows = 25;

GraphicsState library;

// Drops a point off the screen, so a line may start, end or pass outside it.
void plot(host::Screen& screen, int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height()) {
    screen.set_pixel(x, y, colour);
  }
}

}  // namespace

GraphicsState& graphics_state() {
  return library;
}

std::int16_t _setvideomode(std::int16_t mode) {
  runtime::settle();
  host::GraphicsAdapter& adapter = host::machine().adapter();
  if (mode == _DEFAULTMODE) {
    adapter.restore_start_up_mode();
    library.enter_mode(GraphicsState::text_colour);
    return start_up_text_rows;
  }
  const host::AdapterMode* set = adapter.set_mode(mode);
  // A refused mode leaves the colour and position as they were.
  if (set == nullptr) {
    return 0;
  }
  // Drawing starts in the highest index: 15 in a 16-colour mode.
  library.enter_mode(static_cast<std::int16_t>(set->screen.colours - 1));
  return set->screen.text_rows;
}

videoconfig* _getvideoconfig(videoconfig* config) {
  runtime::settle();
  const host::GraphicsAdapter& graphics_adapter = host::machine().adapter();
  const host::AdapterDescription& adapter = graphics_adapter.description();
  const host::AdapterMode* shown = graphics_adapter.current_mode();
  // With no adapter mode set, the start-up text screen is described by fixed values, with zero
  // pixels each way.
  if (shown == nullptr) {
    *config = videoconfig{0,
                          0,
                          80,
                          start_up_text_rows,
                          16,
                          0,
                          8,
                          _TEXTC80,
                          adapter.adapter_class,
                          adapter.monitor_class,
                          adapter.memory_kb};
    return config;
  }
  const host::ScreenMode& mode = shown->screen;
  *config = videoconfig{mode.width,
                        mode.height,
                        mode.text_columns,
                        mode.text_rows,
                        mode.colours,
                        shown->bits_per_pixel,
                        shown->pages,
                        mode.number,
                        adapter.adapter_class,
                        adapter.monitor_class,
                        adapter.memory_kb};
  return config;
}

void _clearscreen(std::int16_t /*area*/) {
  runtime::settle();
  host::Machine& machine = host::machine();
  // The picture must be captured before the clear below wipes it; a text screen is cleared without
  // a screenshot.
  if (machine.screen().graphics()) {
    machine.take_screenshot_then_end_on_break();
  }
  machine.screen().clear();
}

std::int16_t _setcolor(std::int16_t colour) {
  runtime::settle();
  const host::Screen& screen = host::machine().screen();
  const std::int16_t highest = static_cast<std::int16_t>(screen.mode().colours - 1);
  const std::int16_t previous = library.colour();
  // With 16 colours, both -1 and 16 become 15, while 0 to 15 pass unchanged.
  library.set_colour((colour < 0 || colour > highest) ? highest : colour);
  return previous;
}

xycoord _moveto(std::int16_t x, std::int16_t y) {
  runtime::settle();
  const xycoord previous{library.x(), library.y()};
  library.move_to(x, y);
  return previous;
}

std::int16_t _lineto(std::int16_t x, std::int16_t y) {
  runtime::settle();
  host::Screen& screen = host::machine().screen();
  int x0 = library.x();
  int y0 = library.y();
  // The old position is already copied, so the move can come first; it happens even in a text
  // mode, where nothing is drawn.
  library.move_to(x, y);
  if (!screen.graphics()) {
    return 0;
  }
  const auto colour = static_cast<std::uint8_t>(library.colour());
  const int dx = std::abs(x - x0);
  const int dy = -std::abs(y - y0);
  const int step_x = x0 < x ? 1 : -1;
  const int step_y = y0 < y ? 1 : -1;
  // Integer error stepping: from (0,0) to (4,2), dx is 4, dy is -2 and error starts at 2, giving
  // (0,0), (1,1), (2,1), (3,2), (4,2).
  int error = dx + dy;
  for (;;) {
    plot(screen, x0, y0, colour);
    if (x0 == x && y0 == y) {
      break;
    }
    // Taken once, so that both tests judge the same error although the first may change it; when
    // both pass, the step is diagonal.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
  return 1;
}

std::int16_t _setpixel(std::int16_t x, std::int16_t y) {
  runtime::settle();
  host::Screen& screen = host::machine().screen();
  // Counted before the bounds test, so dots off the screen count too; the pixels of `_lineto` do
  // not.
  library.count_dot();
  if (x < 0 || y < 0 || x >= screen.width() || y >= screen.height()) {
    return -1;
  }
  return screen.set_pixel(x, y, static_cast<std::uint8_t>(library.colour()));
}

}  // namespace pc
