// The web page as the display: its canvas shows the screen, its keys and taps are the keyboard.
#pragma once

#include <memory>

#include "platform/displays/display.h"

namespace host {

std::unique_ptr<Display> open_page_display();

}  // namespace host
