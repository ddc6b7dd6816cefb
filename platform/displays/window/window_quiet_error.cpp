/*
 * Swaps descriptor 2, which the whole process shares, for /dev/null, keeping a duplicate from
 * which the destructor restores it.
 */
#include "platform/displays/window/window_quiet_error.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

QuietStandardError::QuietStandardError() {
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) {
    return;
  }
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0) {
    ::dup2(null_device, STDERR_FILENO);
  }
  ::close(null_device);
}

QuietStandardError::~QuietStandardError() {
  // Still negative if either the open or the duplication failed: nothing was redirected.
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

}  // namespace host
