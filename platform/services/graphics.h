// The graphics services: the operations of the PC's graphics library that the plotter calls,
// under their published names, drawing into the host's screen. Each first ends the program with
// any floating-point fault the arithmetic has raised since the last service call, so nothing
// is drawn after a fault.
#pragma once

#include <cstdint>

namespace pc {

// The library's record of the current mode.
struct videoconfig {
  std::int16_t numxpixels;
  std::int16_t numypixels;
  std::int16_t numtextcols;
  std::int16_t numtextrows;
  std::int16_t numcolors;
  std::int16_t bitsperpixel;
  std::int16_t numvideopages;
  std::int16_t mode;
  std::int16_t adapter;
  std::int16_t monitor;
  std::int16_t memory;  // KB of video memory
};

// Mode numbers.
constexpr std::int16_t _DEFAULTMODE = -1;  // the mode in force when the program started
constexpr std::int16_t _TEXTC80 = 3;
constexpr std::int16_t _MRES4COLOR = 4;
constexpr std::int16_t _HRES16COLOR = 14;
constexpr std::int16_t _ERESCOLOR = 16;
constexpr std::int16_t _VRES16COLOR = 18;

// Adapter and monitor classes reported in `videoconfig`.
constexpr std::int16_t _CGA = 0x0002;
constexpr std::int16_t _EGA = 0x0004;
constexpr std::int16_t _VGA = 0x0008;
constexpr std::int16_t _COLOR = 0x0002;
constexpr std::int16_t _ENHCOLOR = 0x0004;
constexpr std::int16_t _ANALOGCOLOR = 0x0010;

// Area for `_clearscreen`.
constexpr std::int16_t _GCLEARSCREEN = 0;

struct xycoord {
  std::int16_t xcoord;
  std::int16_t ycoord;
};

// Sets the mode if the display can show it and returns nonzero (the mode's text rows);
// otherwise returns 0 and changes nothing.
std::int16_t _setvideomode(std::int16_t mode);
videoconfig* _getvideoconfig(videoconfig* config);
void _clearscreen(std::int16_t area);
// Indices outside 0 .. numcolors - 1 select the highest. Returns the previous colour.
std::int16_t _setcolor(std::int16_t colour);
xycoord _moveto(std::int16_t x, std::int16_t y);
// Both ends drawn, clipped to the screen. Returns nonzero.
std::int16_t _lineto(std::int16_t x, std::int16_t y);
// The previous colour of the pixel, or -1 off the screen, where nothing is drawn.
std::int16_t _setpixel(std::int16_t x, std::int16_t y);

}  // namespace pc
