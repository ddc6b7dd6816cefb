/*
 * Stores two kinds of late terminal output, each with its own descriptor, and empties each store
 * as it is written, so a repeated call writes nothing twice.
 */
#include "platform/system/lines_after_picture.h"

#include <sys/ioctl.h>

#include <cstddef>

#include "platform/system/write_all.h"

namespace host {

void LinesAfterPicture::clear() {
  held_.clear();
  shown_only_in_picture_.clear();
}

void LinesAfterPicture::hold(int fd, std::string_view line) {
  held_fd_ = fd;
  held_ += line;
}

void LinesAfterPicture::write_held() {
  if (!held_.empty()) {
    write_all(held_fd_, held_);
    held_.clear();
  }
}

void LinesAfterPicture::keep_shown_only_in_picture(int fd, std::string_view bytes) {
  shown_only_in_picture_fd_ = fd;
  shown_only_in_picture_.add(bytes);
}

void LinesAfterPicture::write_owed() {
  write_held();
  if (shown_only_in_picture_.empty()) {
    return;
  }
  winsize size{};
  constexpr std::size_t usual_rows = 24;
  const int fd = shown_only_in_picture_fd_;
  // Where the size cannot be read, as when `fd` is no terminal, 24 rows are assumed: 23 lines go
  // out. A one-row terminal still gets one.
  const std::size_t rows =
      ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : usual_rows;
  write_all(fd, shown_only_in_picture_.last(rows > 1 ? rows - 1 : 1));
  shown_only_in_picture_.clear();
}

}  // namespace host
