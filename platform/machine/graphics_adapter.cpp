/*
 * Looks a mode number up in the adapter's description, switches the screen, then tells the
 * monitor; the current mode is read back from the screen, not kept here.
 */
#include "platform/machine/graphics_adapter.h"

#include "platform/machine/monitor.h"
#include "platform/screen/screen.h"

namespace host {

const AdapterMode* GraphicsAdapter::set_mode(std::int16_t number) {
  const AdapterMode* found = find_mode(description_, number);
  // Both refusals come before the screen is touched.
  if (found == nullptr || !monitor_.connected()) {
    return nullptr;
  }
  screen_.set_graphics_mode(found->screen);
  monitor_.mode_changed();
  return found;
}

void GraphicsAdapter::restore_start_up_mode() {
  screen_.set_text_mode();
  monitor_.mode_changed();
}

const AdapterMode* GraphicsAdapter::current_mode() const {
  return screen_.graphics() ? find_mode(description_, screen_.mode().number) : nullptr;
}

}  // namespace host
