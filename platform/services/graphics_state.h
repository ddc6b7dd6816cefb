// The graphics library's own state between calls: the current colour and position, and how many
// dots it has been asked to set (what the pace counts). One, as the library's static data was.
#pragma once

#include <cstdint>

namespace pc {

class GraphicsState {
 public:
  // The colour the start-up mode draws in.
  static constexpr std::int16_t text_colour = 7;

  // As a mode leaves it: the position at the origin, the colour given.
  void enter_mode(std::int16_t colour) {
    colour_ = colour;
    x_ = y_ = 0;
  }

  std::int16_t colour() const { return colour_; }
  void set_colour(std::int16_t colour) { colour_ = colour; }
  std::int16_t x() const { return x_; }
  std::int16_t y() const { return y_; }
  void move_to(std::int16_t x, std::int16_t y) {
    x_ = x;
    y_ = y;
  }
  std::uint64_t dots() const { return dots_; }
  void count_dot() { ++dots_; }

 private:
  std::int16_t colour_ = text_colour;
  std::int16_t x_ = 0;
  std::int16_t y_ = 0;
  std::uint64_t dots_ = 0;  // `_setpixel` calls, on or off the screen
};

// The library's state; a run starts it afresh (see `runtime::start_run`).
GraphicsState& graphics_state();

}  // namespace pc
