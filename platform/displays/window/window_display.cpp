// The window display: an SDL2 window that shows the screen as a PC monitor did, and whose
// keyboard types the console's lines when standard input is a terminal. Everything runs on the
// program's one thread: the key tests and line reads are where frames are presented and events
// taken.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/displays/display.h"
#include "platform/displays/window/window_clock.h"
#include "platform/displays/window/window_cursor.h"
#include "platform/displays/window/window_icon.h"
#include "platform/displays/window/window_keys.h"
#include "platform/displays/window/window_layout.h"
#include "platform/displays/window/window_module.h"
#include "platform/displays/window/window_picture.h"
#include "platform/displays/window/window_surface.h"
#include "platform/displays/window/window_texture.h"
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

// SDL, and the graphics drivers under it, can write warnings to standard error while they
// start; the user's terminal is no place for them.
class QuietStandardError {
 public:
  QuietStandardError() {
    const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_device < 0) {
      return;
    }
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0) {
      ::dup2(null_device, STDERR_FILENO);
    }
    ::close(null_device);
  }
  ~QuietStandardError() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

void discard_log(void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                 const char* /*message*/) {}

// Keys pressed and not yet read, as the PC's keyboard buffer held them; when it is full, more
// keys are lost, as they were.
class KeyBuffer {
 public:
  bool empty() const { return count_ == 0; }
  void clear() { count_ = 0; }
  void push(int character) {
    if (count_ < keys_.size()) {
      keys_[(first_ + count_++) % keys_.size()] = character;
    }
  }
  int pop() {
    assert(count_ > 0);
    const int character = keys_[first_];
    first_ = (first_ + 1) % keys_.size();
    --count_;
    return character;
  }

 private:
  std::array<int, 32> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// SDL's video and its window, ended in the reverse order of their making.
struct SdlVideo {
  SdlVideo() = default;
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { SDL_Quit(); }
};
struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;

class WindowDisplay final : public Display {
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
    if (lost_) {
      return;
    }
    stop_cursor();
    if (!screen.graphics()) {
      SDL_HideWindow(window_.get());
      shown_ = false;
      keys_.clear();
      return;
    }
    if (!picture_.set_mode(screen.width(), screen.height())) {
      return;
    }
    if (!shown_) {
      show_window();
    }
    picture_.present(screen, window_clock::Clock::now());
  }

  void drawing(const Screen& screen) override {
    if (lost_) {
      return;
    }
    if (cursor_.active()) {
      stop_cursor();
    }
    update(screen);
  }

  void line_awaited(const Screen& screen, bool typed_here) override {
    if (lost_) {
      return;
    }
    take_events();
    const window_clock::Time now = window_clock::Clock::now();
    if (typed_here && shown_) {
      cursor_.waiting(screen, now);
      picture_.set_cursor(cursor_.mark(now));
    }
    if (picture_stale(screen)) {
      picture_.present(screen, now);
    }
  }

  void holding(const Screen& screen) override {
    if (lost_) {
      return;
    }
    stop_cursor();
    if (shown_ && !holding_) {
      holding_ = true;
      hold_closed_ = false;
      keys_.clear();
      SDL_SetWindowTitle(window_.get(), "hypotrochoid: press a key or close the window");
      picture_.present(screen, window_clock::Clock::now());
    }
  }

  bool has_keyboard() const override { return true; }

  int next_key(const Screen& screen, bool wait) override {
    for (;;) {
      if (broken_ || lost_) {
        return keyboard_closed;  // the program is ending, or the window has gone
      }
      if (!keys_.empty()) {
        return keys_.pop();
      }
      if (!shown_ || hold_closed_) {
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

  void show_window() {
    SDL_Window* window = window_.get();
    SDL_Rect usable{};
    const int index = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0) {
      usable =
          SDL_Rect{0, 0, window_layout::monitor_frame.width, window_layout::monitor_frame.height};
    }
    const window_layout::Size size = window_layout::first_window_size({usable.w, usable.h});
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(index),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(index));
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    shown_ = true;
  }

  bool picture_stale(const Screen& screen) const {
    return shown_ && !lost_ && picture_.stale(screen);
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
    const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max(timeout, 1ms).count())) == 1) {
      handle(event);
      take_events();
    }
    notice_loss();
  }

  void take_events() {
    SDL_Event event;
    while (!lost_ && SDL_PollEvent(&event) == 1) {
      handle(event);
    }
    notice_loss();
  }

  // A window lost counts as closed: its connection gone (the X server ended, or the program's
  // client killed) or the window destroyed by another client. From then on SDL is asked
  // nothing more.
  void notice_loss() {
    if (lost_ ||
        (!window_x_connection::connection_lost() && !window_x_connection::window_destroyed())) {
      return;
    }
    lost_ = true;
    keys_.clear();
    window_closed();
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        window_closed();
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        break;
      case SDL_KEYDOWN:
        handle_key_down(event.key);
        break;
      case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
          window_x_connection::note_event(&event.syswm.msg->msg.x11.event);
        }
        break;
      case SDL_TEXTINPUT:
        window_keys::for_each_typed_character(event.text.text,
                                              [this](int character) { take_key(character); });
        break;
      default:
        break;
    }
  }

  void handle_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        window_closed();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        picture_.redraw();
        break;
      default:
        break;
    }
  }

  void handle_key_down(const SDL_KeyboardEvent& event) {
    const window_keys::Press press = window_keys::translate_key_down(event.keysym);
    switch (press.meaning) {
      case window_keys::Meaning::nothing:
        break;
      case window_keys::Meaning::key:
        take_key(press.character);
        break;
      case window_keys::Meaning::toggle_fullscreen:
        if (event.repeat == 0) {
          toggle_fullscreen();
        }
        break;
      case window_keys::Meaning::break_program:
        break_program();
    }
  }

  void take_key(int character) {
    if (shown_) {
      keys_.push(character);
    }
  }

  void toggle_fullscreen() {
    SDL_Window* window = window_.get();
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    picture_.redraw();
  }

  // Closing the window is a break; while a fault's picture is held it only ends the hold.
  void window_closed() {
    if (holding_) {
      hold_closed_ = true;
      return;
    }
    break_program();
  }

  // What Ctrl+C does at the terminal: SIGINT, whose handler records the break for the program
  // to end on at its next service call; until then no more keys come. Ignored, or not handled,
  // it ends the program here, as the default action would: the window is gone.
  void break_program() {
    request_break();
    broken_ = true;
  }

  std::unique_ptr<SdlVideo> video_;
  WindowHandle window_;
  WindowPicture picture_;  // destroyed before the window it draws in
  bool shown_ = false;
  const window_clock::Duration coarse_clock_lag_ = window_clock::CoarseClock::lag();
  window_clock::Time next_events_{};
  TextCursor cursor_;
  KeyBuffer keys_;
  bool holding_ = false;
  bool hold_closed_ = false;
  bool broken_ = false;  // a break is ending the program
  bool lost_ = false;    // the window has gone from under the program
};

WindowHandle make_window() {
  return WindowHandle{
      SDL_CreateWindow("hypotrochoid", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       window_layout::monitor_frame.width, window_layout::monitor_frame.height,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)};
}

// Whether the user named a renderer that draws on a graphics card (SDL_RENDER_DRIVER): SDL's
// own software renderer, named or not, would scale and send the whole window at each frame.
bool renderer_asked_for() {
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return driver != nullptr && *driver != '\0' && SDL_strcasecmp(driver, "software") != 0;
}

// The window's canvas: the processor draws the picture straight into the window's memory,
// shared with the X server, and only the rows that changed. That is all a 640 x 480 screen
// needs; an OpenGL renderer would map its driver and start its threads first (drawn by the
// processor, as on a virtual desktop: 2.5 GB of address space and a thread a core), more than a
// small machine or a container's limit allows. A renderer only where the user names one, or
// where the window has no memory of its own (Wayland); each on a window of its own, as SDL
// gives a window one or the other.
std::unique_ptr<WindowCanvas> make_canvas(WindowHandle& window) {
  const bool named_renderer = renderer_asked_for();
  if (!named_renderer && SurfaceCanvas::usable(window.get())) {
    return std::make_unique<SurfaceCanvas>(window.get());
  }
  if (!named_renderer) {
    window = make_window();
  }
  RendererHandle renderer{window ? SDL_CreateRenderer(window.get(), -1, 0) : nullptr};
  if (renderer) {
    return std::make_unique<TextureCanvas>(std::move(renderer));
  }
  if (named_renderer) {
    // The named renderer cannot be had: the window's memory after all.
    window = make_window();
    if (window && SurfaceCanvas::usable(window.get())) {
      return std::make_unique<SurfaceCanvas>(window.get());
    }
  }
  return nullptr;
}

// On X, the window's connection and id go to the handlers that notice their loss, and the X
// events that SDL does not turn into its own come too, for the window's destruction.
void watch_for_loss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  window_x_connection::watch(info.info.x11.display, info.info.x11.window);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::string sdl_error(const char* doing) {
  std::string reason = doing;
  const char* error = SDL_GetError();
  if (error != nullptr && *error != '\0') {
    reason += ": ";
    reason += error;
  }
  return reason;
}

std::unique_ptr<Display> open_window(const DisplayStreams& /*streams*/, std::string& why_not) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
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

  const QuietStandardError quiet;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string session = x11 != nullptr && *x11 != '\0'
                                    ? std::string{"DISPLAY="} + x11
                                    : std::string{"WAYLAND_DISPLAY="} + wayland;
    why_not = "hypotrochoid: no window: " +
              sdl_error(("cannot reach the graphical session (" + session + ")").c_str());
    SDL_Quit();
    return nullptr;
  }
  auto video = std::make_unique<SdlVideo>();
  // Made now, hidden, so that a window that cannot be had is known before the program starts;
  // it is shown when a graphics mode is set.
  WindowHandle window = make_window();
  if (!window) {
    why_not = "hypotrochoid: no window: " + sdl_error("cannot create the window");
    return nullptr;
  }
  std::unique_ptr<WindowCanvas> canvas = make_canvas(window);
  if (!window || !canvas) {
    why_not = "hypotrochoid: no window: " + sdl_error("cannot draw in the window");
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window.get(), window_layout::monitor_frame.width / 4,
                           window_layout::monitor_frame.height / 4);
  window_icon::set_on(window.get());
  watch_for_loss(window.get());
  return std::make_unique<WindowDisplay>(std::move(video), std::move(window), std::move(canvas));
}

}  // namespace

// The module's one exported symbol; everything else in it is hidden.
extern "C" [[gnu::visibility("default")]] Display* hypotrochoid_open_window(
    const DisplayStreams* streams, char* why_not, std::size_t why_not_size) {
  const auto say = [&](std::string_view reason) {
    if (why_not_size > 0) {
      const std::size_t length = std::min(reason.size(), why_not_size - 1);
      reason.copy(why_not, length);
      why_not[length] = '\0';
    }
  };
  // No exception crosses into the program: memory short of what the window needs is one more
  // reason not to have one.
  try {
    std::string reason;
    std::unique_ptr<Display> display = open_window(*streams, reason);
    if (!display) {
      say(reason);
    }
    return display.release();
  } catch (const std::bad_alloc&) {
    say("hypotrochoid: no window: not enough memory");
    return nullptr;
  }
}

}  // namespace host
