/*
 * Holds fixed tables of what each graphics adapter can show, and finds rows in them. A row of
 * `rows` points at its adapter's own mode table, so a caller gets the row from `describe` and
 * passes it on to `find_mode`. What they hand out refers to static, read-only data: it needs no
 * freeing and stays valid while the program runs.
 */
#include "platform/machine/adapter.h"

#include <array>

namespace host {
namespace {

// Mode numbers, text grids and cell heights.
constexpr ScreenMode mode_18{18, 640, 480, 16, 80, 30, 16};
constexpr ScreenMode mode_16{16, 640, 350, 16, 80, 25, 14};
constexpr ScreenMode mode_16_on_64k{16, 640, 350, 4, 80, 25, 14};
constexpr ScreenMode mode_14{14, 640, 200, 16, 80, 25, 8};
constexpr ScreenMode mode_4{4, 320, 200, 4, 40, 25, 8};

// Pages as 256 KB of video memory holds them; a 64 KB EGA has room for one of each.
constexpr std::array<AdapterMode, 4> vga_modes{
    {{mode_18, 4, 1}, {mode_16, 4, 2}, {mode_14, 4, 4}, {mode_4, 2, 1}}};
constexpr std::array<AdapterMode, 3> ega_modes{{{mode_16, 4, 2}, {mode_14, 4, 4}, {mode_4, 2, 1}}};
// In 16 colours a page of mode 16 takes 640 * 350 * 4 / 8 = 112,000 bytes, too many for 64 KB; at
// 2 bits a pixel it takes 56,000 and fits.
constexpr std::array<AdapterMode, 3> ega64_modes{
    {{mode_16_on_64k, 2, 1}, {mode_14, 4, 1}, {mode_4, 2, 1}}};
constexpr std::array<AdapterMode, 1> cga_modes{{{mode_4, 2, 1}}};

// The classes of the graphics library's `videoconfig`.
constexpr std::int16_t cga_class = 0x0002;
constexpr std::int16_t ega_class = 0x0004;
constexpr std::int16_t vga_class = 0x0008;
constexpr std::int16_t colour_monitor = 0x0002;
constexpr std::int16_t enhanced_colour_monitor = 0x0004;
constexpr std::int16_t analogue_colour_monitor = 0x0010;

const std::array<AdapterDescription, 5> rows{{
    {Adapter::vga, "vga", "VGA", vga_modes, vga_class, analogue_colour_monitor, 256},
    {Adapter::ega, "ega", "EGA", ega_modes, ega_class, enhanced_colour_monitor, 256},
    {Adapter::ega64, "ega64", "EGA with 64 KB, mode 16 in 4 colours", ega64_modes, ega_class,
     enhanced_colour_monitor, 64},
    {Adapter::cga, "cga", "CGA", cga_modes, cga_class, colour_monitor, 16},
    {Adapter::none, "none", "no graphics adapter", {}, cga_class, colour_monitor, 16},
}};

}  // namespace

std::span<const AdapterDescription> adapters() {
  return rows;
}

const AdapterDescription& describe(Adapter adapter) {
  for (const AdapterDescription& description : rows) {
    if (description.adapter == adapter) {
      return description;
    }
  }
  // A value without a row gets the last one, so `none` must stay at the end of `rows`.
  return rows.back();
}

const AdapterMode* find_mode(const AdapterDescription& adapter, std::int16_t number) {
  for (const AdapterMode& mode : adapter.modes) {
    if (mode.screen.number == number) {
      return &mode;
    }
  }
  // For `none` the span of modes is empty, so every number ends here.
  return nullptr;
}

}  // namespace host
