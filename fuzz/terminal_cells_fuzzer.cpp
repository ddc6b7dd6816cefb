// Fuzzes the terminal display's drawing over every terminal size a terminal can report: the
// layout of the picture and the text, the cells drawn and the escape sequences written for them.
// Whatever the size, the picture stays inside the terminal, what is drawn needs no more cells
// than the screen has pixels, every cursor move lands inside the terminal, and a lone dot on
// black is still there.
//
// Input layout: bytes 0-1 and 2-3 the terminal's columns and rows (little-endian, 0 read as 1),
// byte 4 the mode (bits 0-1), whole cells instead of half blocks (bit 2) and whether there is
// console text (bit 3); bytes 5-8 the lone dot's place; the rest, if any, is the console text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/displays/terminal/terminal_cells.h"
#include "platform/screen/screen.h"

namespace {

using host::terminal::CellPicture;
using host::terminal::CellWriter;
using host::terminal::Symbols;
using host::terminal::TerminalSize;

constexpr host::ScreenMode modes[] = {{18, 640, 480, 16, 80, 30, 16},
                                      {16, 640, 350, 16, 80, 25, 14},
                                      {14, 640, 200, 16, 80, 25, 8},
                                      {4, 320, 200, 4, 40, 25, 8}};

[[noreturn]] void violated(const char* what, TerminalSize size, int mode) {
  std::fprintf(stderr, "terminal cells: %s at %d x %d in mode %d\n", what, size.columns, size.rows,
               mode);
  std::abort();
}

int little_endian(std::span<const std::uint8_t> bytes) {
  return bytes[0] | bytes[1] << 8;
}

// Every cursor move the writer made, "ESC [ row ; column H", inside the terminal.
bool moves_inside(std::string_view out, TerminalSize size) {
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos;
       at = out.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    int numbers[2] = {0, 0};
    int which = 0;
    for (; end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';'); ++end) {
      if (out[end] == ';') {
        which = std::min(which + 1, 1);
      } else {
        numbers[which] = std::min(numbers[which] * 10 + (out[end] - '0'), 1 << 20);
      }
    }
    if (end < out.size() && out[end] == 'H' &&
        (numbers[0] < 1 || numbers[0] > size.rows || numbers[1] < 1 || numbers[1] > size.columns)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) {
    return 0;
  }
  const std::span<const std::uint8_t> input{data, size};
  const TerminalSize terminal{std::max(1, little_endian(input.subspan(0, 2))),
                              std::max(1, little_endian(input.subspan(2, 2)))};
  const int mode_index = input[4] & 0x03;
  const host::ScreenMode& mode = modes[mode_index];
  const Symbols symbols = (input[4] & 0x04) != 0 ? Symbols::whole_cells : Symbols::half_blocks;
  const bool text = (input[4] & 0x08) != 0;
  const int x = little_endian(input.subspan(5, 2)) % mode.width;
  const int y = little_endian(input.subspan(7, 2)) % mode.height;

  host::Screen screen;
  screen.set_graphics_mode(mode);
  if (text) {
    const auto rest = input.subspan(9);
    screen.put_text(std::string_view{reinterpret_cast<const char*>(rest.data()), rest.size()});
  }
  screen.set_pixel(x, y, 1);

  CellPicture picture;
  picture.lay_out(terminal, mode, symbols);
  const host::terminal::Layout& layout = picture.layout();
  const host::terminal::CellArea& drawn = layout.drawn();
  if (layout.picture_left() < 0 || layout.picture_top() < 0 ||
      layout.picture_left() + layout.picture_columns() > terminal.columns ||
      layout.picture_top() + layout.picture_rows() > terminal.rows) {
    violated("the picture leaves the terminal", terminal, mode.number);
  }
  if (drawn.top < 0 || drawn.left < 0 || drawn.top + drawn.rows > terminal.rows ||
      drawn.left + drawn.columns > terminal.columns) {
    violated("the drawn area leaves the terminal", terminal, mode.number);
  }
  if (picture.cells().size() > static_cast<std::size_t>(mode.width) * mode.height) {
    violated("more cells drawn than the screen has pixels", terminal, mode.number);
  }
  picture.render(screen);

  CellWriter writer;
  std::string out;
  writer.draw(picture, out);
  if (!moves_inside(out, terminal)) {
    violated("a cursor move outside the terminal", terminal, mode.number);
  }

  if (!picture.has_text()) {
    const std::uint32_t dot = screen.palette()[1];
    bool seen = false;
    for (int row = drawn.top; row < drawn.top + drawn.rows && !seen; ++row) {
      for (int column = drawn.left; column < drawn.left + drawn.columns && !seen; ++column) {
        const host::terminal::Cell& cell = picture.at(row, column);
        seen = cell.background == dot || (cell.glyph != U' ' && cell.foreground == dot);
      }
    }
    if (!seen) {
      violated("a lone dot vanished", terminal, mode.number);
    }
  }
  return 0;
}
