#include "platform/displays/window/window_video.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/displays/window/window_x_connection.h"

namespace host {
namespace {

void discard_log(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                 const char* /*message*/) {}

bool set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

SdlVideo::~SdlVideo() {
  SDL_Quit();
}

std::string sdl_error(const std::string& doing) {
  std::string reason = doing;
  const char* error = SDL_GetError();
  if (error != nullptr && *error != '\0') {
    reason += ": ";
    reason += error;
  }
  return reason;
}

std::unique_ptr<SdlVideo> start_video(std::string& why_not) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!set(x11) && !set(wayland)) {
    why_not =
        "hypotrochoid: no window: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set)";
    return nullptr;
  }
  // Breaks are the machine's to handle, and SDL's messages are not for the terminal.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // Only a desktop's own drivers show the window to anyone; SDL would otherwise fall back to
  // drawing off screen. SDL_VIDEODRIVER, when the user sets it, still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  // The window's memory, where the processor draws, is the X server's shared memory, not an
  // OpenGL texture of SDL's own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_LogSetOutputFunction(discard_log, nullptr);
  window_x_connection::install_handlers();

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string session =
        set(x11) ? std::string{"DISPLAY="} + x11 : std::string{"WAYLAND_DISPLAY="} + wayland;
    why_not = "hypotrochoid: no window: " +
              sdl_error("cannot reach the graphical session (" + session + ")");
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlVideo>();
}

}  // namespace host
