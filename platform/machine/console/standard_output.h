// The console's output: standard output through a 512-byte buffer in text mode, standard error
// unbuffered. In a graphics mode the screen is the console: text is drawn on it as it is
// written, whatever the stream's buffering.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace host {

class LinesAfterPicture;
class Screen;

class StandardOutput {
 public:
  static constexpr std::size_t buffer_size = 512;

  // `picture_shown`: a display shows the screen, so a terminal stream shows console text only
  // through the picture while a graphics mode is set; what standard error showed so goes to
  // `after_picture`, to be written again once the normal screen is back.
  StandardOutput(Screen& screen, int output, int error, bool picture_shown,
                 LinesAfterPicture& after_picture);

  // Text for standard output, in text mode: "\n" goes out as CR LF. Buffered.
  void print(std::string_view text);
  // Empties the buffer when standard output is a character device, as every printf does.
  void end_print();
  // The run-time's own messages on standard error: the bytes as they stand, unbuffered.
  void report(std::string_view bytes);
  // Writes out what the buffer holds.
  void flush();

 private:
  struct Stream {
    int fd = -1;
    bool character_device = false;
    bool terminal = false;
  };

  void emit(const Stream& stream, std::string_view bytes);

  Screen& screen_;
  Stream output_;
  Stream error_;
  LinesAfterPicture& after_picture_;
  bool picture_shown_;
  std::array<char, buffer_size> buffer_{};
  std::size_t used_ = 0;
};

}  // namespace host
