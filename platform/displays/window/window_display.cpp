// Everything runs on the program's one thread: the key tests and line reads are where frames are
// presented and events taken.
#include "platform/displays/window/window_display.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <utility>

#include "platform/displays/window/window_clock.h"
#include "platform/displays/window/window_cursor.h"
#include "platform/displays/window/window_events.h"
#include "platform/displays/window/window_key_buffer.h"
#include "platform/displays/window/window_picture.h"
#include "platform/displays/window/window_x_connection.h"
#include "platform/screen/screen.h"
#include "platform/system/break_request.h"

namespace host {
namespace {

using namespace std::chrono_literals;

// Events are taken twice a frame, so a key ends the plot within one.
constexpr window_clock::Duration event_interval =
    std::chrono::duration_cast<window_clock::Duration>(1s) / 120;
// While waiting for a key with nothing to show, how long each wait for an event may last.
// A break is recorded by the program's handler while the window waits, and must be seen soon
// enough for the run to end, its picture saved, within 50 ms.
constexpr std::chrono::milliseconds idle_wait = 20ms;

class WindowDisplay final : public Display, window_events::Listener {
 public:
  WindowDisplay(std::unique_ptr<SdlVideo> video, WindowHandle window,
                std::unique_ptr<WindowCanvas> canvas)
      : video_(std::move(video)), window_(std::move(window)), picture_(std::move(canvas)) {}
  ~WindowDisplay() override {
    if (window_x_connection::connection_lost()) {
      // Nothing more can go over a dead connection, and the process is ending: what SDL holds
      // is left as it is.
      picture_.abandon();
      static_cast<void>(window_.release());
      static_cast<void>(video_.release());
    }
  }
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void mode_changed(const Screen& screen) override {
    if (state_ == State::lost) {
      return;
    }
    stop_cursor();
    if (!screen.graphics()) {
      SDL_HideWindow(window_.get());
      if (state_ != State::breaking) {
        state_ = State::hidden;
      }
      keys_.clear();
      return;
    }
    if (!picture_.set_mode(screen.width(), screen.height())) {
      return;
    }
    if (state_ == State::hidden) {
      window_toplevel::show_first(window_.get());
      state_ = State::shown;
    }
    picture_.present(screen, window_clock::Clock::now());
  }

  void drawing(const Screen& screen) override {
    if (state_ == State::lost) {
      return;
    }
    if (cursor_.active()) {
      stop_cursor();
    }
    update(screen);
  }

  void line_awaited(const Screen& screen, bool typed_here) override {
    if (state_ == State::lost) {
      return;
    }
    take_events();
    const window_clock::Time now = window_clock::Clock::now();
    if (typed_here && state_ == State::shown) {
      cursor_.waiting(screen, now);
      picture_.set_cursor(cursor_.mark(now));
    }
    if (picture_stale(screen)) {
      picture_.present(screen, now);
    }
  }

  void holding(const Screen& screen) override {
    if (state_ == State::lost) {
      return;
    }
    stop_cursor();
    if (state_ == State::shown) {
      state_ = State::holding;
      keys_.clear();
      SDL_SetWindowTitle(window_.get(), "hypotrochoid: press a key or close the window");
      picture_.present(screen, window_clock::Clock::now());
    }
  }

  bool has_keyboard() const override { return true; }
  Shows shows() const override { return Shows::picture; }

  int next_key(const Screen& screen, bool wait) override {
    for (;;) {
      if (state_ == State::breaking || state_ == State::lost) {
        return keyboard_closed;  // the program is ending, or the window has gone
      }
      if (!keys_.empty()) {
        return keys_.pop();
      }
      if (state_ == State::hidden || state_ == State::hold_ended) {
        return keyboard_closed;  // no window to type in: input ends
      }
      if (!wait) {
        take_events();
        if (keys_.empty()) {
          return no_key;
        }
        continue;
      }
      wait_for_events(screen);
      if (keys_.empty()) {
        return no_key;  // nothing yet: the caller may have other things to see to
      }
    }
  }

 private:
  // Where the window stands. Each state after `holding` ends the keys for good.
  enum class State {
    hidden,      // no graphics mode: the window is not on the desktop
    shown,       // a graphics mode is shown, and keys are taken
    holding,     // a fault's picture is held until a key, or the window's closing
    hold_ended,  // the window of the held picture was closed
    breaking,    // a break is ending the program
    lost,        // the window has gone from under the program: SDL is asked nothing more
  };

  // window_events::Listener
  void typed(int character) override {
    if (state_ == State::shown || state_ == State::holding) {
      keys_.push(character);
    }
  }
  void redraw() override { picture_.redraw(); }
  void toggle_fullscreen() override {
    full_screen_.toggle(window_.get());
    picture_.redraw();
  }
  // Closing the window is a break; while a fault's picture is held it only ends the hold (SDL
  // follows the window's closing with its own quit, which ends nothing more).
  void closed() override {
    if (state_ == State::holding || state_ == State::hold_ended) {
      state_ = State::hold_ended;
      return;
    }
    break_program();
  }
  void break_asked() override { break_program(); }
  bool gone() override { return state_ == State::lost; }

  void stop_cursor() {
    cursor_.stop();
    picture_.set_cursor(std::nullopt);
  }

  void update(const Screen& screen) {
    if (window_clock::CoarseClock::now() + coarse_clock_lag_ < next_events_) {
      return;
    }
    const window_clock::Time now = window_clock::Clock::now();
    if (now < next_events_) {
      return;
    }
    next_events_ = now + event_interval;
    take_events();
    if (now >= picture_.next_frame() && picture_stale(screen)) {
      picture_.present(screen, now);
    }
  }

  bool picture_stale(const Screen& screen) const {
    return state_ != State::hidden && state_ != State::lost && picture_.stale(screen);
  }

  // Shows what is due and waits for the next event, or for the next frame (or the cursor's
  // next blink) when one is due.
  void wait_for_events(const Screen& screen) {
    window_clock::Time now = window_clock::Clock::now();
    if (cursor_.active()) {
      picture_.set_cursor(cursor_.mark(now));
    }
    if (picture_stale(screen) && now >= picture_.next_frame()) {
      picture_.present(screen, now);
      now = window_clock::Clock::now();
    }
    window_clock::Time until = now + idle_wait;
    if (picture_stale(screen)) {
      until = std::min(until, picture_.next_frame());
    }
    if (cursor_.active()) {
      until = std::min(until, cursor_.next_change(now));
    }
    window_events::wait(*this, std::chrono::ceil<std::chrono::milliseconds>(until - now));
    notice_loss();
  }

  void take_events() {
    window_events::take_waiting(*this);
    notice_loss();
  }

  // A window lost counts as closed: its connection gone (the X server ended, or the program's
  // client killed) or the window destroyed by another client. From then on SDL is asked
  // nothing more.
  void notice_loss() {
    if (state_ == State::lost ||
        (!window_x_connection::connection_lost() && !window_x_connection::window_destroyed())) {
      return;
    }
    keys_.clear();
    closed();
    state_ = State::lost;
  }

  // What Ctrl+C does at the terminal: SIGINT, whose handler records the break for the program
  // to end on at its next service call; until then no more keys come. Ignored, or not handled,
  // it ends the program here, as the default action would: the window is gone.
  void break_program() {
    request_break();
    state_ = State::breaking;
  }

  std::unique_ptr<SdlVideo> video_;
  WindowHandle window_;
  WindowPicture picture_;  // destroyed before the window it draws in
  window_toplevel::FullScreenSwitch full_screen_;
  State state_ = State::hidden;
  const window_clock::Duration coarse_clock_lag_ = window_clock::CoarseClock::lag();
  window_clock::Time next_events_{};
  TextCursor cursor_;
  KeyBuffer keys_;
};

}  // namespace

std::unique_ptr<Display> make_window_display(std::unique_ptr<SdlVideo> video, WindowHandle window,
                                             std::unique_ptr<WindowCanvas> canvas) {
  return std::make_unique<WindowDisplay>(std::move(video), std::move(window), std::move(canvas));
}

}  // namespace host
