// The hold dismissed on the terminal that shows the picture: any key, unechoed, read and
// dropped; meanwhile the picture follows the terminal's size.
#pragma once

#include "platform/machine/console/hold.h"

namespace host {

class Monitor;
class Terminal;

class TerminalHold final : public Hold {
 public:
  TerminalHold(int fd, Terminal& terminal, Monitor& monitor)
      : fd_(fd), terminal_(terminal), monitor_(monitor) {}

  void wait_for_dismissal() override;

 private:
  int fd_;
  Terminal& terminal_;
  Monitor& monitor_;
};

}  // namespace host
