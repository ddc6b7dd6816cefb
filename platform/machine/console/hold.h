// The hold after a fault: the picture stays in view until someone at the keyboard dismisses it
// with a key, or closes the display.
#pragma once

namespace host {

class Hold {
 public:
  virtual ~Hold() = default;
  // Shows the held picture until a key is pressed (and read) or the display is closed.
  virtual void wait_for_dismissal() = 0;
};

}  // namespace host
