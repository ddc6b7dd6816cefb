#include "platform/machine/console/display_hold.h"

#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/monitor.h"
#include "platform/system/first_break.h"

namespace host {

void DisplayHold::wait_for_dismissal() {
  monitor_.holding();
  // Keys typed before the fault must not take away a picture the user has not yet seen.
  keyboard_.drop_keys();
  while (keyboard_.wait_for_key() == no_key && first_break() == 0) {
  }
}

}  // namespace host
