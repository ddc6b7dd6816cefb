#include "platform/services/graphics.h"

#include <array>
#include <cstdlib>

#include "platform/machine/machine.h"
#include "platform/services/runtime.h"

namespace pc {
namespace {

constexpr std::int16_t start_up_text_rows = 25;

void plot(host::Screen& screen, int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height()) {
    screen.set_pixel(x, y, colour);
  }
}

}  // namespace

std::int16_t _setvideomode(std::int16_t mode) {
  runtime::settle();
  host::Machine& m = host::machine();
  if (mode == _DEFAULTMODE) {
    m.screen.set_text_mode();
    m.graphics.colour = 7;
    m.graphics.x = m.graphics.y = 0;
    if (m.display) {
      m.display->show(m.screen, host::Moment::mode_set);
    }
    return start_up_text_rows;
  }
  const host::AdapterMode* found = host::find_mode(*m.adapter, mode);
  if (found == nullptr || !m.display) {
    return 0;
  }
  m.screen.set_graphics_mode(found->screen);
  m.graphics.colour = static_cast<std::int16_t>(found->screen.colours - 1);
  m.graphics.x = m.graphics.y = 0;
  m.display->show(m.screen, host::Moment::mode_set);
  return found->screen.text_rows;
}

videoconfig* _getvideoconfig(videoconfig* config) {
  runtime::settle();
  const host::Machine& m = host::machine();
  const host::AdapterDescription& adapter = *m.adapter;
  const host::AdapterMode* shown =
      m.screen.graphics() ? host::find_mode(adapter, m.screen.mode().number) : nullptr;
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
  host::Machine& m = host::machine();
  if (m.screen.graphics()) {
    host::take_screenshot();
  }
  m.screen.clear();
}

std::int16_t _setcolor(std::int16_t colour) {
  runtime::settle();
  host::Machine& m = host::machine();
  const std::int16_t highest = static_cast<std::int16_t>(m.screen.mode().colours - 1);
  const std::int16_t previous = m.graphics.colour;
  m.graphics.colour = (colour < 0 || colour > highest) ? highest : colour;
  return previous;
}

xycoord _moveto(std::int16_t x, std::int16_t y) {
  runtime::settle();
  host::Machine& m = host::machine();
  const xycoord previous{m.graphics.x, m.graphics.y};
  m.graphics.x = x;
  m.graphics.y = y;
  return previous;
}

std::int16_t _lineto(std::int16_t x, std::int16_t y) {
  runtime::settle();
  host::Machine& m = host::machine();
  int x0 = m.graphics.x;
  int y0 = m.graphics.y;
  m.graphics.x = x;
  m.graphics.y = y;
  if (!m.screen.graphics()) {
    return 0;
  }
  const auto colour = static_cast<std::uint8_t>(m.graphics.colour);
  const int dx = std::abs(x - x0);
  const int dy = -std::abs(y - y0);
  const int step_x = x0 < x ? 1 : -1;
  const int step_y = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(m.screen, x0, y0, colour);
    if (x0 == x && y0 == y) {
      break;
    }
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
  host::Machine& m = host::machine();
  ++m.graphics.dots;
  if (x < 0 || y < 0 || x >= m.screen.width() || y >= m.screen.height()) {
    return -1;
  }
  return m.screen.set_pixel(x, y, static_cast<std::uint8_t>(m.graphics.colour));
}

}  // namespace pc
