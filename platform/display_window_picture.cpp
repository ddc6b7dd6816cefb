#include "platform/display_window_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/display_window_clock.h"
#include "platform/display_window_layout.h"
#include "platform/screen.h"

namespace host {
namespace {

constexpr std::int64_t frame_interval = window_clock::nanoseconds_per_second / 60;
// Frames are spaced so that presenting them takes at most a share of the time. Where presenting
// is cheap (a graphics card) that is every 60th of a second; where it is dear (rendering in
// software, a virtual desktop) the window shows fewer frames and the program stays light.
// While the plot runs flat out the share is smaller still, so that it keeps its speed.
constexpr double paced_present_share = 0.10;
// However dear, the picture is shown at least this often.
constexpr std::int64_t longest_frame_interval = window_clock::nanoseconds_per_second / 4;
constexpr double busy_present_share = 0.02;
// The plot runs flat out when it keeps the thread busy this much of the time between frames;
// at a set pace it mostly sleeps.
constexpr double busy_share = 0.5;

}  // namespace

WindowPicture::~WindowPicture() {
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
}

bool WindowPicture::set_mode(int width, int height) {
  uploaded_ = false;
  if (texture_ != nullptr && width_ == width && height_ == height) {
    return true;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, height);
  if (texture_ == nullptr) {
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  width_ = width;
  height_ = height;
  return true;
}

// Copies the rows that changed since the last upload through the palette into the texture.
void WindowPicture::upload(const Screen& screen) {
  const int width = screen.width();
  const int height = screen.height();
  const std::uint8_t* pixels = screen.pixels();
  const auto row_bytes = static_cast<std::size_t>(width);
  int first = 0;
  int last = height - 1;
  if (uploaded_ && palette_ == screen.palette()) {
    while (first < height &&
           std::memcmp(pixels + first * row_bytes, uploaded_pixels_.data() + first * row_bytes,
                       row_bytes) == 0) {
      ++first;
    }
    while (last > first &&
           std::memcmp(pixels + last * row_bytes, uploaded_pixels_.data() + last * row_bytes,
                       row_bytes) == 0) {
      --last;
    }
  }
  if (first < height) {
    const SDL_Rect rows{0, first, width, last - first + 1};
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rows, &locked, &pitch) != 0) {
      return;
    }
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < screen.mode().colours; ++i) {
      colours[static_cast<std::size_t>(i)] = 0xFF000000u | screen.palette()[i];
    }
    auto* out = static_cast<std::uint8_t*>(locked);
    for (int y = first; y <= last; ++y, out += pitch) {
      const std::uint8_t* in = pixels + y * row_bytes;
      auto* row = reinterpret_cast<std::uint32_t*>(out);
      for (int x = 0; x < width; ++x) {
        row[x] = colours[in[x]];
      }
    }
    SDL_UnlockTexture(texture_);
    const std::size_t begin = first * row_bytes;
    std::memcpy(uploaded_pixels_.data() + begin, pixels + begin, (last + 1) * row_bytes - begin);
  }
  uploaded_ = true;
  palette_ = screen.palette();
  uploaded_changes_ = screen.changes();
}

void WindowPicture::present(const Screen& screen, std::int64_t now) {
  if (texture_ == nullptr) {
    return;
  }
  if (!uploaded_ || uploaded_changes_ != screen.changes()) {
    upload(screen);
  }
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const window_layout::Frame frame = window_layout::picture_frame({width, height});
  const SDL_Rect target{frame.x, frame.y, frame.width, frame.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  redraw_ = false;
  schedule_next_frame(now);
}

// Frames keep to a steady beat; one that came late starts the beat afresh. The beat slows to
// what presenting costs.
void WindowPicture::schedule_next_frame(std::int64_t frame_start) {
  const std::int64_t now = window_clock::now();
  const std::int64_t busy_now = window_clock::thread_busy();
  const std::int64_t cost = now - frame_start;
  const std::int64_t between = frame_start - last_frame_end_;
  const std::int64_t plot_busy = busy_now - last_frame_busy_ - cost;
  // What frames usually cost: one dear frame (the first, one after a resize) weighs little.
  present_cost_ = present_cost_ == 0 ? cost : (3 * present_cost_ + cost) / 4;
  last_frame_end_ = now;
  last_frame_busy_ = busy_now;
  const bool busy =
      between > 0 && static_cast<double>(plot_busy) >= busy_share * static_cast<double>(between);
  const double share = busy ? busy_present_share : paced_present_share;
  const std::int64_t interval =
      std::clamp(static_cast<std::int64_t>(static_cast<double>(present_cost_) / share),
                 frame_interval, longest_frame_interval);
  next_frame_ += interval;
  if (next_frame_ <= now || next_frame_ > now + interval) {
    next_frame_ = now + interval;
  }
}

}  // namespace host
