// The graphics adapter: which modes it accepts, and setting one on the screen and telling the
// display. A mode is accepted only when the adapter has it and a display can show it.
#pragma once

#include <cstdint>

#include "platform/machine/adapter.h"

namespace host {

class Monitor;
class Screen;

class GraphicsAdapter {
 public:
  GraphicsAdapter(const AdapterDescription& description, Screen& screen, Monitor& monitor)
      : description_(description), screen_(screen), monitor_(monitor) {}

  const AdapterDescription& description() const { return description_; }

  // Sets the mode and gives it; null, with nothing changed, when it cannot be had.
  const AdapterMode* set_mode(std::int16_t number);
  // The text mode that was in force when the program started.
  void restore_start_up_mode();
  // The graphics mode that is set; null in the start-up mode.
  const AdapterMode* current_mode() const;

 private:
  const AdapterDescription& description_;
  Screen& screen_;
  Monitor& monitor_;
};

}  // namespace host
