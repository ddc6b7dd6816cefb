// The hold dismissed on the display's own keyboard, or by closing the display.
#pragma once

#include "platform/machine/console/hold.h"

namespace host {

class DisplayKeyboard;
class Monitor;

class DisplayHold final : public Hold {
 public:
  DisplayHold(DisplayKeyboard& keyboard, Monitor& monitor)
      : keyboard_(keyboard), monitor_(monitor) {}

  void wait_for_dismissal() override;

 private:
  DisplayKeyboard& keyboard_;
  Monitor& monitor_;
};

}  // namespace host
