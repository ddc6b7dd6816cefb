/*
 * Answers the program's graphics calls by changing the state in host::machine(): the screen, the
 * current colour and position, and the count of dots. _setvideomode picks a mode from a fixed
 * table, adjusts it to the adapter and tells the display; the other calls then work within the
 * mode it set. Each public call begins with fpu::raise_pending, so a fault in the arithmetic
 * before it ends the program before the call has any effect.
 */
#include "platform/graphics.h"

#include <array>
#include <cstdlib>

#include "platform/fpu.h"
#include "platform/machine.h"

namespace pc {
namespace {

struct ModeDescription {
  host::ScreenMode screen;
  std::int16_t bits_per_pixel;
  std::int16_t pages;  // with 256 KB of video memory
};

// The last number of each screen is its height over its text rows, as 480 / 30 = 16. In the
// 16-colour modes the pages are what fits in 262144 bytes: 640 by 350 at 4 bits takes 112000
// bytes, so two fit.
constexpr std::array<ModeDescription, 4> graphics_modes{{
    {{_VRES16COLOR, 640, 480, 16, 80, 30, 16}, 4, 1},
    {{_ERESCOLOR, 640, 350, 16, 80, 25, 14}, 4, 2},
    {{_HRES16COLOR, 640, 200, 16, 80, 25, 8}, 4, 4},
    {{_MRES4COLOR, 320, 200, 4, 40, 25, 8}, 2, 1},
}};

constexpr std::int16_t start_up_text_rows = 25;

const ModeDescription* find_mode(std::int16_t number) {
  for (const ModeDescription& mode : graphics_modes) {
    if (mode.screen.number == number) {
      return &mode;
    }
  }
  return nullptr;
}

// Judges only the adapter, so a VGA accepts any number; _setvideomode has find_mode reject unknown
// ones first.
bool adapter_accepts(host::Adapter adapter, std::int16_t number) {
  switch (adapter) {
    case host::Adapter::vga:
      return true;
    case host::Adapter::ega:
    case host::Adapter::ega64:
      return number != _VRES16COLOR;
    case host::Adapter::cga:
      return number == _MRES4COLOR;
    case host::Adapter::none:
      return false;
  }
  return false;
}

// A 64 KB EGA shows mode 16 with 4 colours, and has room for one page of each mode.
ModeDescription as_adapter_shows(ModeDescription mode, host::Adapter adapter) {
  if (adapter == host::Adapter::ega64) {
    if (mode.screen.number == _ERESCOLOR) {
      mode.screen.colours = 4;
      mode.bits_per_pixel = 2;
    }
    // In 65536 bytes, 640 by 350 at 2 bits takes 56000 and 640 by 200 at 4 bits takes 64000, so a
    // second page fits in neither.
    mode.pages = 1;
  }
  return mode;
}

// Both EGAs report the same class; a program tells them apart by the memory size, or by the
// colours of mode 16. With no adapter the answers are those of a CGA, though no graphics mode is
// accepted.
std::int16_t adapter_class(host::Adapter adapter) {
  switch (adapter) {
    case host::Adapter::vga:
      return _VGA;
    case host::Adapter::ega:
    case host::Adapter::ega64:
      return _EGA;
    case host::Adapter::cga:
    case host::Adapter::none:
      return _CGA;
  }
  return _CGA;
}

std::int16_t monitor_class(host::Adapter adapter) {
  switch (adapter) {
    case host::Adapter::vga:
      return _ANALOGCOLOR;
    case host::Adapter::ega:
    case host::Adapter::ega64:
      return _ENHCOLOR;
    case host::Adapter::cga:
    case host::Adapter::none:
      return _COLOR;
  }
  return _COLOR;
}

std::int16_t video_memory_kb(host::Adapter adapter) {
  switch (adapter) {
    case host::Adapter::vga:
    case host::Adapter::ega:
      return 256;
    case host::Adapter::ega64:
      return 64;
    case host::Adapter::cga:
    case host::Adapter::none:
      return 16;
  }
  return 16;
}

// Clips one dot of a line, so _lineto can run off the screen and come back.
void plot(host::Screen& screen, int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < screen.width() && y < screen.height()) {
    screen.set_pixel(x, y, colour);
  }
}

}  // namespace

std::int16_t _setvideomode(std::int16_t mode) {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  if (mode == _DEFAULTMODE) {
    m.screen.set_text_mode();
    m.graphics.colour = 7;
    m.graphics.x = m.graphics.y = 0;
    if (m.display) {
      m.display->mode_changed(m.screen);
    }
    return start_up_text_rows;
  }
  const ModeDescription* found = find_mode(mode);
  if (found == nullptr || !m.display || !adapter_accepts(m.adapter, mode)) {
    // A refused mode returns before anything is changed, so the old mode, colour and position
    // stay.
    return 0;
  }
  const ModeDescription shown = as_adapter_shows(*found, m.adapter);
  m.screen.set_graphics_mode(shown.screen);
  // Drawing starts in the highest colour of the mode as shown: 15 with 16 colours, but 3 for mode
  // 16 on a 64 KB EGA.
  m.graphics.colour = static_cast<std::int16_t>(shown.screen.colours - 1);
  m.graphics.x = m.graphics.y = 0;
  // Comes after the screen has its new mode, since the display is handed that screen.
  m.display->mode_changed(m.screen);
  return shown.screen.text_rows;
}

videoconfig* _getvideoconfig(videoconfig* config) {
  fpu::raise_pending();
  const host::Machine& m = host::machine();
  const host::ScreenMode& mode = m.screen.mode();
  if (!m.screen.graphics()) {
    *config = videoconfig{0,
                          0,
                          80,
                          start_up_text_rows,
                          16,
                          0,
                          8,
                          _TEXTC80,
                          adapter_class(m.adapter),
                          monitor_class(m.adapter),
                          video_memory_kb(m.adapter)};
    return config;
  }
  // The table holds the unadjusted mode, so the adapter's changes are applied again for the bits
  // and pages. The lookup must succeed, as its result is used unchecked; _setvideomode sets only
  // modes from the table.
  const ModeDescription shown = as_adapter_shows(*find_mode(mode.number), m.adapter);
  *config = videoconfig{mode.width,
                        mode.height,
                        mode.text_columns,
                        mode.text_rows,
                        mode.colours,
                        shown.bits_per_pixel,
                        shown.pages,
                        mode.number,
                        adapter_class(m.adapter),
                        monitor_class(m.adapter),
                        video_memory_kb(m.adapter)};
  return config;
}

void _clearscreen(std::int16_t /*area*/) {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  if (m.screen.graphics()) {
    // Must come before the clearing, which wipes the picture to be saved. The area argument is
    // ignored: the whole screen is cleared.
    host::take_screenshot();
  }
  m.screen.clear();
}

std::int16_t _setcolor(std::int16_t colour) {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  const std::int16_t highest = static_cast<std::int16_t>(m.screen.mode().colours - 1);
  const std::int16_t previous = m.graphics.colour;
  // Out of range on either side gives the highest colour: with 16 colours, both 16 and -1 become
  // 15.
  m.graphics.colour = (colour < 0 || colour > highest) ? highest : colour;
  return previous;
}

xycoord _moveto(std::int16_t x, std::int16_t y) {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  const xycoord previous{m.graphics.x, m.graphics.y};
  m.graphics.x = x;
  m.graphics.y = y;
  return previous;
}

std::int16_t _lineto(std::int16_t x, std::int16_t y) {
  fpu::raise_pending();
  host::Machine& m = host::machine();
  int x0 = m.graphics.x;
  int y0 = m.graphics.y;
  // The position moves to the end even in text mode, where nothing is drawn, so a following line
  // starts from there.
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
  // The error term steps along both axes with integers alone, dy being kept negative. From (0,0)
  // to (3,1), dx = 3, dy = -1 and error = 2, and the dots are (0,0), (1,0), (2,1) and (3,1).
  // Coordinates are widened to int, so even a difference of 65535, doubled, fits.
  int error = dx + dy;
  for (;;) {
    plot(m.screen, x0, y0, colour);
    // Tested after plotting, so both ends are drawn, and a line of no length gives one dot.
    if (x0 == x && y0 == y) {
      break;
    }
    // Taken once, before error changes, so that both tests see the same value; when both pass, the
    // step is diagonal.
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
  fpu::raise_pending();
  host::Machine& m = host::machine();
  // Counts dots off the screen too, as it comes before the bounds test.
  ++m.graphics.dots;
  if (x < 0 || y < 0 || x >= m.screen.width() || y >= m.screen.height()) {
    return -1;
  }
  return m.screen.set_pixel(x, y, static_cast<std::uint8_t>(m.graphics.colour));
}

}  // namespace pc
