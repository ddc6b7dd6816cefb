// A line typed on the display's own keyboard, echoed on the screen as it is edited: typed
// characters at the text cursor, Backspace erases, Enter ends the line, Ctrl+Z (shown as ^Z)
// or Ctrl+D ends the input.
#pragma once

#include "platform/machine/console/line_source.h"

namespace host {

class DisplayKeyboard;
class Monitor;
class Screen;

class LineEditor final : public LineSource {
 public:
  LineEditor(DisplayKeyboard& keyboard, Monitor& monitor, Screen& screen)
      : keyboard_(keyboard), monitor_(monitor), screen_(screen) {}

  std::size_t read_block(std::span<char> block) override;

 private:
  DisplayKeyboard& keyboard_;
  Monitor& monitor_;
  Screen& screen_;
};

}  // namespace host
