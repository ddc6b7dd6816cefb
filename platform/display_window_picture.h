// The screen's picture in the window: the indexed screen through its palette into a streaming
// texture, presented in its 4:3 frame at most 60 times a second, and more seldom while the plot
// runs flat out, so that presenting costs it little.
#pragma once

#include <SDL_render.h>

#include <array>
#include <cstdint>

#include "platform/screen.h"

namespace host {

class WindowPicture {
 public:
  explicit WindowPicture(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // A graphics mode of this size is set: the next frame shows it whole.
  bool set_mode(int width, int height);
  // The window has been exposed or resized: the next frame draws it afresh.
  void redraw() { redraw_ = true; }

  // Whether the window shows something other than the screen.
  bool stale(const Screen& screen) const {
    return texture_ != nullptr && (redraw_ || !uploaded_ || uploaded_changes_ != screen.changes());
  }
  // When the next frame may be presented.
  std::int64_t next_frame() const { return next_frame_; }

  // Presents the screen now; `now` is when the caller's turn began.
  void present(const Screen& screen, std::int64_t now);

 private:
  void upload(const Screen& screen);
  void schedule_next_frame(std::int64_t frame_start);

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  // The screen as last uploaded, so that only the rows that changed go again.
  std::array<std::uint8_t, Screen::max_width * Screen::max_height> uploaded_pixels_{};
  const std::uint32_t* palette_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool uploaded_ = false;
  bool redraw_ = false;
  std::uint64_t uploaded_changes_ = 0;
  std::int64_t next_frame_ = 0;
  std::int64_t present_cost_ = 0;
  std::int64_t last_frame_end_ = 0;
  std::int64_t last_frame_busy_ = 0;
};

}  // namespace host
