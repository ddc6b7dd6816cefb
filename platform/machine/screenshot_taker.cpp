/*
 * Attempts a write at each request made in graphics mode with a file named, even after earlier
 * failures, but reports just the first failure.
 */
#include "platform/machine/screenshot_taker.h"

#include "platform/machine/host_lines.h"
#include "platform/machine/screenshot_writer.h"
#include "platform/screen/screen.h"

namespace host {

void ScreenshotTaker::take() {
  if (path_.empty() || !screen_.graphics()) {
    return;
  }
  std::string error;
  if (!write_screenshot(screen_, path_, error) && !failure_reported_) {
    failure_reported_ = true;
    lines_.write("hypotrochoid: cannot write screenshot " + path_ + ": " + error);
  }
}

}  // namespace host
