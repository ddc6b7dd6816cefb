// The one part that tells the display what happens to the screen, whoever asks: the graphics
// service when a mode changes, the console while the plot draws, before a line is read and
// while a fault's picture is held. Without a display (the one asked for could not be had) it
// tells no one, and the adapter accepts no mode. A recording, when there is one, learns of the
// modes too: it starts when a graphics mode is set and ends when the program leaves it.
#pragma once

#include <memory>

#include "platform/displays/display.h"
#include "platform/machine/recording.h"

namespace host {

class Screen;

class Monitor {
 public:
  // `shows_picture`: whether the display shows the screen to someone (the none display does
  // not).
  Monitor(const Screen& screen, std::unique_ptr<Display> display, bool shows_picture,
          Recording* recording = nullptr)
      : screen_(screen),
        display_(std::move(display)),
        shows_picture_(display_ && shows_picture),
        recording_(recording) {}

  bool connected() const { return display_ != nullptr; }
  bool shows_picture() const { return shows_picture_; }
  bool has_keyboard() const { return display_ && display_->has_keyboard(); }

  void mode_changed() {
    if (display_) {
      display_->mode_changed(screen_);
    }
    if (recording_ != nullptr) {
      recording_->mode_changed();
    }
  }
  void drawing() {
    if (display_) {
      display_->drawing(screen_);
    }
  }
  void line_awaited(bool typed_here) {
    if (display_) {
      display_->line_awaited(screen_, typed_here);
    }
  }
  void holding() {
    if (display_) {
      display_->holding(screen_);
    }
  }
  int next_key(bool wait) { return display_ ? display_->next_key(screen_, wait) : keyboard_closed; }

  // Closes the display: a window goes, a terminal gets its normal screen back.
  void disconnect() { display_.reset(); }

 private:
  const Screen& screen_;
  std::unique_ptr<Display> display_;
  bool shows_picture_;
  Recording* recording_;
};

}  // namespace host
