// SDL's video, started for the window: only on a desktop's own drivers, with SDL's hands off
// the program's signals, and its messages kept from the terminal.
#pragma once

#include <memory>
#include <string>

namespace host {

// SDL's video while it lives; SDL is ended with it.
class SdlVideo {
 public:
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo();
};

// Starts SDL's video on the graphical session the environment names; null, with the line that
// says why, when there is none or it cannot be reached. Standard error is to be quiet meanwhile.
std::unique_ptr<SdlVideo> start_video(std::string& why_not);

// `doing`, followed by SDL's own words for what went wrong, if it has any.
std::string sdl_error(const std::string& doing);

}  // namespace host
