/*
 * Builds the `--help` and `--version` texts. The settings part is generated from the tables and
 * limits that the settings reader uses, so it follows them when they change, while the text around
 * it is fixed. Each entry passes through `add_entry`, which lays out one label with its
 * explanation and appends finished lines to the growing text.
 */
#include "platform/machine/usage.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/machine/adapter.h"
#include "platform/machine/settings.h"

// The build names the version; a build that does not is the first release's.
#ifndef HYPOTROCHOID_VERSION
#define HYPOTROCHOID_VERSION "1.0"
#endif

namespace host {
namespace {

constexpr std::size_t width = 80;
// Where a setting's, or a value's, explanation starts.
constexpr std::size_t explanation_column = 27;

// `label` at `indent`, then `text` from the explanation column, its words wrapped to the width.
void add_entry(std::string& usage, std::size_t indent, std::string_view label,
               std::string_view text) {
  std::string line(indent, ' ');
  line += label;
  // At least two spaces follow the label, so a long one pushes its text past the column:
  // HYPOTROCHOID_RECORD_SPEEDUP has 27 characters, and with an indent of 2 its text starts at
  // offset 31 instead of 27. Continuation lines still start at 27.
  line.resize(std::max(line.size() + 2, explanation_column), ' ');
  bool first_word = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // The last word has no space after it, and `npos + 1` wraps to 0, so without this case the
    // same word would come round for ever.
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // The 1 is the space before the word: after 74 characters a word of 5 fills the line to
    // exactly 80, and one of 6 wraps. The first word of a line is placed whatever its length, so
    // an overlong word is never split.
    if (!first_word && line.size() + 1 + word.size() > width) {
      usage += line + '\n';
      line.assign(explanation_column, ' ');
      // The new line is already padded to the column, so its first word takes no space before it.
      first_word = true;
    }
    if (!first_word) {
      line += ' ';
    }
    line += word;
    first_word = false;
  }
  // The loop writes a line only when it wraps, so the last one is still held here.
  usage += line + '\n';
}

// Modes numbered 6 and 16 give "modes 6, 16", and 6 alone gives "mode 6".
std::string modes_of(const AdapterDescription& adapter) {
  if (adapter.modes.empty()) {
    return "no mode";
  }
  std::string modes = adapter.modes.size() == 1 ? "mode " : "modes ";
  for (std::size_t i = 0; i < adapter.modes.size(); ++i) {
    modes += (i == 0 ? "" : ", ") + std::to_string(adapter.modes[i].screen.number);
  }
  return modes;
}

std::string settings_text() {
  // A fresh `Settings` tells which adapter to mark as the default, so the mark follows the
  // initialiser in the header.
  const Settings defaults;
  std::string usage = "Settings, from the environment (values in any case):\n";
  constexpr std::size_t variable_indent = 2;
  constexpr std::size_t value_indent = 4;

  add_entry(usage, variable_indent, "HYPOTROCHOID_DISPLAY",
            "where the screen is shown; unset, the first of these that can be had:");
  // The values of a setting must be added straight after its own entry, since only their order and
  // deeper indent tie them to it.
  for (const DisplayKind& kind : display_kinds()) {
    add_entry(usage, value_indent, kind.name, kind.description);
  }

  add_entry(usage, variable_indent, "HYPOTROCHOID_ADAPTER", "the PC's graphics adapter:");
  for (const AdapterDescription& adapter : adapters()) {
    std::string text = std::string{adapter.description} + ": " + modes_of(adapter);
    if (adapter.adapter == defaults.adapter) {
      text += " (the default)";
    }
    add_entry(usage, value_indent, adapter.name, text);
  }

  add_entry(usage, variable_indent, "HYPOTROCHOID_SPEED",
            "dots per second from " + std::to_string(slowest_pace) + " to " +
                std::to_string(fastest_pace) +
                ", or one of these; unset: " + std::to_string(visible_pace) +
                " where the picture is shown, else as fast as it goes:");
  for (const NamedSpeed& speed : named_speeds()) {
    add_entry(usage, value_indent, speed.name, speed.description);
  }

  add_entry(usage, variable_indent, "HYPOTROCHOID_SCREENSHOT",
            "a PNG file that receives the picture as it stood when the plot stopped");
  add_entry(usage, variable_indent, "HYPOTROCHOID_RECORD",
            "an animated GIF file that receives the plot as it was drawn, from the graphics "
            "mode set to the picture as it stood when the plot stopped");
  add_entry(usage, variable_indent, "HYPOTROCHOID_RECORD_STEP",
            "N: a frame of the recording every N batches; unset, as many as a tenth of a second "
            "as played draws");
  add_entry(usage, variable_indent, "HYPOTROCHOID_RECORD_SPEEDUP",
            "F: the recording plays F times faster than the plot was drawn, from 1 (the "
            "default) to " +
                std::to_string(largest_recording_speedup));
  add_entry(usage, variable_indent, "HYPOTROCHOID_KEY_AFTER",
            "N: a key press once N batches are drawn, for scripts");
  return usage;
}

}  // namespace

// The fixed parts do not pass through `add_entry`, so their lines have to be kept within 80
// columns by hand. The second literal opens with a line end, which makes the blank line after the
// settings.
std::string usage_text() {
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

)" + settings_text() +
         R"(
Exit status:
  0              a normal run; also no graphics mode ("Mode not supported")
  129, 131, 132  a floating-point fault: invalid, divide by 0, overflow
  128 + signal   a break (130 for Ctrl+C), or another signal that ended it
  2              an unknown value of a setting, or an answer to --help or
                 --version that could not be written
)";
}

// The pieces join as adjacent literals, so HYPOTROCHOID_VERSION must be defined with its quotes;
// "1.0" gives "hypotrochoid 1.0" and a line end.
std::string version_text() {
  return "hypotrochoid " HYPOTROCHOID_VERSION "\n";
}

}  // namespace host
