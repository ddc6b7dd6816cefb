#include "platform/machine/console/standard_output.h"

#include "platform/machine/console/standard_streams.h"
#include "platform/screen/screen.h"
#include "platform/system/lines_after_picture.h"
#include "platform/system/write_all.h"

namespace host {

StandardOutput::StandardOutput(Screen& screen, int output, int error, bool picture_shown,
                               LinesAfterPicture& after_picture)
    : screen_(screen),
      output_{output, is_character_device(output), is_terminal(output)},
      error_{error, is_character_device(error), is_terminal(error)},
      after_picture_(after_picture),
      picture_shown_(picture_shown) {}

void StandardOutput::print(std::string_view text) {
  // The screen is the console: the text is on it as soon as it is written, whatever the
  // stream's buffering.
  for (const char c : text) {
    if (c == '\n') {
      screen_.put_text("\r\n");
      if (used_ == buffer_size) {
        flush();
      }
      buffer_[used_++] = '\r';
    } else {
      screen_.put_text(std::string_view{&c, 1});
    }
    if (used_ == buffer_size) {
      flush();
    }
    buffer_[used_++] = c;
  }
}

void StandardOutput::end_print() {
  if (output_.character_device) {
    flush();
  }
}

void StandardOutput::report(std::string_view bytes) {
  screen_.put_text(bytes);
  emit(error_, bytes);
}

void StandardOutput::flush() {
  if (used_ == 0) {
    return;
  }
  const std::size_t used = used_;
  used_ = 0;
  emit(output_, std::string_view{buffer_.data(), used});
}

void StandardOutput::emit(const Stream& stream, std::string_view bytes) {
  // A terminal under a display shows console text only through the picture: written to the
  // terminal too it would land at random among the picture's cells.
  if (screen_.graphics() && stream.terminal && picture_shown_) {
    if (&stream == &error_) {
      after_picture_.keep_shown_only_in_picture(stream.fd, bytes);
    }
    return;
  }
  write_all(stream.fd, bytes);
}

}  // namespace host
