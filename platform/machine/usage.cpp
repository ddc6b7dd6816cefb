/*
 * Supplies the wording of the help text and the version line, both made from string literals, and
 * leaves the printing to the caller.
 */
#include "platform/machine/usage.h"

// The build names the version; a build that does not is the first release's.
#ifndef HYPOTROCHOID_VERSION
#define HYPOTROCHOID_VERSION "1.0"
#endif

namespace host {

// The view points into a string literal, which lives as long as the program, so a caller may keep
// it.
std::string_view usage_text() {
  // In a raw literal, line ends count as text: starting right after the parenthesis avoids a blank
  // first line, and the delimiter on its own line gives the final line end. A closing parenthesis
  // directly before a double quote would end the text early.
  return R"(Usage: hypotrochoid [--help | --version]

Plots a hypotrochoid, the path of a pen fixed to a circle that rolls inside a
larger one, dot by dot in batches of twenty, a new colour each batch, until a
key is pressed, as a DOS-era PC did. It asks two questions:

  Circle ratio   R, the fixed circle's radius over the rolling circle's
  Pen position   P, the pen's distance from the rolling circle's centre, in
                 pixels

The circles are scaled to the screen's height but P is not, so the same
replies draw differently on each adapter. Try 12.25 and 15 (loops), 6.333 and
33 (a rosette), 2.5 and 14.8 (a star).

Any key ends the plot; Ctrl+C ends the program. In the window, Alt+Enter
switches full screen.

Settings, from the environment (values in any case):
  HYPOTROCHOID_DISPLAY     window, terminal or none; unset: a window on a
                           desktop, else the terminal when standard output is
                           the terminal that keys can be read from, else none
  HYPOTROCHOID_ADAPTER     vga (the default), ega, ega64, cga or none
  HYPOTROCHOID_SPEED       dots per second from 1 to 1000000000, or max;
                           unset: 1200 with a window or the terminal, else max
  HYPOTROCHOID_SCREENSHOT  a PNG file that receives the picture as it stood
                           when the plot stopped
  HYPOTROCHOID_KEY_AFTER   N: a key press once N batches are drawn, for scripts

Exit status:
  0              a normal run; also no graphics mode ("Mode not supported")
  129, 131, 132  a floating-point fault: invalid, divide by 0, overflow
  128 + signal   a break (130 for Ctrl+C), or another signal that ended it
  2              an unknown value of a setting, or an answer to --help or
                 --version that could not be written
)";
}

std::string version_text() {
  // Adjacent literals join at compile time, so the macro must expand to a quoted string; the
  // fallback gives "hypotrochoid 1.0".
  return "hypotrochoid " HYPOTROCHOID_VERSION "\n";
}

}  // namespace host
