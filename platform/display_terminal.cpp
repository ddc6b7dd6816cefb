// The terminal display: while a graphics mode is set, the screen is drawn in the terminal that
// standard output writes to, on its alternate screen, so that the normal screen comes back as
// it was. The terminal's own line editing types the replies, echoed where the screen's text
// cursor stands.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/display_terminal_cells.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/write_all.h"

namespace host {
namespace {

using terminal::CellPosition;
using terminal::Symbols;
using terminal::TerminalSize;

// Set by the SIGWINCH handler, taken by the display at its next update.
volatile std::sig_atomic_t terminal_resized = 0;

void on_resize(int /*signal_number*/) {
  terminal_resized = 1;
}

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t frame_interval = nanoseconds_per_second / 30;
constexpr TerminalSize fallback_size{80, 24};

// The alternate screen, with the cursor hidden.
constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l";
// CAN first ends any escape sequence that a break cut short; then plain colours, the cursor
// shown, and the normal screen with the cursor where it was.
constexpr std::string_view leave_sequence = "\x18\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view hide_cursor = "\x1b[?25l";

std::int64_t monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * nanoseconds_per_second + now.tv_nsec;
}

TerminalSize size_of(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return TerminalSize{size.ws_col, size.ws_row};
  }
  return fallback_size;
}

// The symbols need UTF-8; the locale says whether the terminal takes it.
Symbols symbols_for_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
      continue;
    }
    std::string lower{value};
    for (char& c : lower) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool utf8 =
        lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    return utf8 ? Symbols::half_blocks : Symbols::whole_cells;
  }
  return Symbols::whole_cells;
}

class TerminalDisplay;

// The display that Ctrl+Z takes off the terminal and puts back on it: there is one at a time.
TerminalDisplay* suspendable_display = nullptr;

class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(const DisplayStreams& streams)
      : input_(streams.input),
        output_(streams.output),
        report_to_terminal_(streams.error_terminal),
        symbols_(symbols_for_locale()) {
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous_resize_action_);
    // A shell without job control ignores Ctrl+Z for its children; so does the program then.
    sigaction(SIGTSTP, nullptr, &previous_suspend_action_);
    if (previous_suspend_action_.sa_handler != SIG_IGN) {
      struct sigaction suspend {};
      suspend.sa_handler = on_suspend;
      sigemptyset(&suspend.sa_mask);
      suspend.sa_flags = SA_RESTART;
      sigaction(SIGTSTP, &suspend, nullptr);
      suspendable_display = this;
    }
  }

  ~TerminalDisplay() override {
    restore_terminal();
    if (suspendable_display == this) {
      suspendable_display = nullptr;
      sigaction(SIGTSTP, &previous_suspend_action_, nullptr);
    }
    sigaction(SIGWINCH, &previous_resize_action_, nullptr);
  }

  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void mode_changed(const Screen& screen) override {
    if (!screen.graphics()) {
      leave();
      return;
    }
    out_.clear();
    if (!on_alternate_screen_) {
      // Marked first, so that a break from here on leaves the alternate screen.
      on_alternate_screen_ = 1;
      out_ += enter_sequence;
      cursor_shown_ = false;
    }
    terminal_resized = 0;
    picture_.lay_out(size_of(output_), screen.mode(), symbols_);
    writer_.forget();
    echo_expected_ = false;
    text_arrived_ = false;
    compose_frame(screen, false);
    send_frame(screen, monotonic_now());
  }

  // Called for every batch of dots: cheap unless a frame is due.
  void update(const Screen& screen) override {
    if (!on_alternate_screen_ || output_failed_ || !screen.graphics()) {
      return;
    }
    const bool resized = terminal_resized != 0;
    if (!resized && !text_arrived_ && screen.changes() == drawn_changes_) {
      return;
    }
    // Text on the screen may be a prompt: if a line is read next, the read waits, so the frame
    // cannot wait for its turn.
    if (text_arrived_) {
      text_arrived_ = false;
      line_follows_ = line_read_follows();
    }
    const std::int64_t now = monotonic_now();
    if (!resized && !line_follows_ && now < next_frame_) {
      return;
    }
    compose_frame(screen, line_follows_);
    line_follows_ = false;
    send_frame(screen, now);
  }

  // Text for a terminal is drawn over the picture as terminal text, never written to the
  // stream, where it would land at random among the cells.
  TextRoute route_text(bool stream_is_terminal) const override {
    if (!stream_is_terminal) {
      return {true, false};
    }
    text_arrived_ = true;
    return {false, true};
  }

  void hold(const Screen& screen, std::string_view report) override {
    if (!on_alternate_screen_) {
      return;
    }
    if (isatty(input_) == 1 && !output_failed_) {
      writer_.forget();
      compose_frame(screen, false);
      send_frame(screen, monotonic_now());
      wait_for_key(screen);
    }
    leave();
    // The report was drawn in the picture; the normal screen keeps it in the scrollback.
    if (report_to_terminal_) {
      write_all(output_, report);
    }
  }

  void restore_terminal() const noexcept override {
    if (on_alternate_screen_) {
      write_all(output_, leave_sequence);
      on_alternate_screen_ = 0;
    }
    if (input_modes_changed_) {
      tcsetattr(input_, TCSANOW, &input_modes_);
      input_modes_changed_ = 0;
    }
  }

 private:
  // Ctrl+Z: the terminal goes back to the shell as it was found, and the process stops; when
  // it is continued the picture comes back, redrawn in full at the next update, and the modes
  // the console had set are set again.
  static void on_suspend(int signal_number) {
    const int saved_errno = errno;
    TerminalDisplay* display = suspendable_display;
    const bool shown = display != nullptr && display->on_alternate_screen_ != 0;
    termios modes{};
    const bool modes_kept = display != nullptr && tcgetattr(display->input_, &modes) == 0;
    host::restore_terminal();

    struct sigaction stop {};
    struct sigaction mine {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(signal_number, &stop, &mine);
    sigset_t suspend_only;
    sigemptyset(&suspend_only);
    sigaddset(&suspend_only, signal_number);
    sigprocmask(SIG_UNBLOCK, &suspend_only, nullptr);
    raise(signal_number);
    // Continued.
    sigaction(signal_number, &mine, nullptr);
    if (modes_kept) {
      tcsetattr(display->input_, TCSANOW, &modes);
    }
    if (shown) {
      display->on_alternate_screen_ = 1;
      const bool reading_line = modes_kept && (modes.c_lflag & ICANON) != 0;
      write_all(display->output_, reading_line && display->resume_frame_ready_
                                      ? std::string_view{display->resume_frame_}
                                      : enter_sequence);
      terminal_resized = 1;
    }
    errno = saved_errno;
  }

  // The console reads lines with the terminal in its line mode and tests for keys out of it.
  bool line_read_follows() const {
    termios modes{};
    return tcgetattr(input_, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
  }

  void compose_frame(const Screen& screen, bool cursor_for_line) {
    if (terminal_resized) {
      terminal_resized = 0;
      picture_.lay_out(size_of(output_), screen.mode(), symbols_);
      writer_.forget();
    }
    if (echo_expected_) {
      // The terminal echoed a typed line over the cells and moved the cursor, perhaps scrolling.
      writer_.forget();
      echo_expected_ = false;
    }
    picture_.render(screen);
    writer_.draw(picture_, out_);
    // The cursor shows where a reply will echo; on a screen without text (just cleared for the
    // plot, before its first key test leaves the line mode) there is no prompt to answer.
    const bool cursor_wanted = cursor_for_line && picture_.has_text();
    resume_frame_ready_ = 0;
    if (cursor_for_line) {
      const std::uint32_t* palette = screen.palette();
      const std::uint32_t ink = palette[screen.mode().colours - 1];
      writer_.place_cursor(echo_position(screen), ink, palette[0], out_);
      echo_expected_ = true;
      prepare_resume_frame(screen, ink, palette[0], cursor_wanted);
    }
    if (cursor_wanted && !cursor_shown_) {
      out_ += show_cursor;
      cursor_shown_ = true;
    } else if (!cursor_wanted && cursor_shown_) {
      out_ += hide_cursor;
      cursor_shown_ = false;
    }
  }

  // The read that follows blocks, so if Ctrl+Z stops the program there, no update redraws the
  // picture when it is continued: the whole frame is kept ready for the signal handler.
  void prepare_resume_frame(const Screen& screen, std::uint32_t ink, std::uint32_t paper,
                            bool cursor_wanted) {
    resume_frame_.clear();
    resume_frame_ += enter_sequence;
    resume_writer_.forget();
    resume_writer_.draw(picture_, resume_frame_);
    resume_writer_.place_cursor(echo_position(screen), ink, paper, resume_frame_);
    if (cursor_wanted) {
      resume_frame_ += show_cursor;
    }
    resume_frame_ready_ = 1;
  }

  // Where the terminal's echo of a typed line appears: the screen's text cursor.
  CellPosition echo_position(const Screen& screen) const {
    const terminal::Layout& layout = picture_.layout();
    if (const auto at = layout.text_cell(screen.cursor_row(), screen.cursor_column())) {
      return *at;
    }
    const TerminalSize size = layout.terminal();
    return CellPosition{size.rows - 1, size.columns - 1};
  }

  // One write per frame.
  void send_frame(const Screen& screen, std::int64_t now) {
    if (!out_.empty() && !write_all(output_, out_)) {
      output_failed_ = true;
    }
    out_.clear();
    drawn_changes_ = screen.changes();
    next_frame_ = now + frame_interval;
  }

  void leave() {
    if (on_alternate_screen_) {
      if (!write_all(output_, leave_sequence)) {
        output_failed_ = true;
      }
      on_alternate_screen_ = 0;
    }
    cursor_shown_ = false;
  }

  // Any key, unechoed, read and dropped: it dismisses the picture and is for nothing else. The
  // picture follows the terminal's size meanwhile.
  void wait_for_key(const Screen& screen) {
    termios keys{};
    if (tcgetattr(input_, &input_modes_) != 0) {
      return;
    }
    keys = input_modes_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    input_modes_changed_ = 1;
    tcsetattr(input_, TCSANOW, &keys);
    for (;;) {
      pollfd waiting{input_, POLLIN, 0};
      const int ready = poll(&waiting, 1, -1);
      if (ready < 0 && errno == EINTR) {
        if (terminal_resized) {
          compose_frame(screen, false);
          send_frame(screen, monotonic_now());
        }
        continue;
      }
      if (ready > 0 && (waiting.revents & POLLIN) != 0) {
        // A function key sends several bytes; they go together.
        char key[64];
        [[maybe_unused]] const ssize_t got = ::read(input_, key, sizeof key);
      }
      break;
    }
    tcsetattr(input_, TCSANOW, &input_modes_);
    input_modes_changed_ = 0;
  }

  int input_;
  int output_;
  bool report_to_terminal_;
  Symbols symbols_;
  terminal::CellPicture picture_;
  terminal::CellWriter writer_;
  std::string out_;
  std::uint64_t drawn_changes_ = 0;
  std::int64_t next_frame_ = 0;
  mutable bool text_arrived_ = false;
  bool line_follows_ = false;
  bool cursor_shown_ = false;
  bool echo_expected_ = false;
  bool output_failed_ = false;
  // Read by restore_terminal, which a signal handler calls.
  mutable volatile std::sig_atomic_t on_alternate_screen_ = 0;
  mutable volatile std::sig_atomic_t input_modes_changed_ = 0;
  termios input_modes_{};
  terminal::CellWriter resume_writer_;
  std::string resume_frame_;
  volatile std::sig_atomic_t resume_frame_ready_ = 0;
  struct sigaction previous_resize_action_ {};
  struct sigaction previous_suspend_action_ {};
};

}  // namespace

std::unique_ptr<Display> open_terminal_display(const DisplayStreams& streams,
                                               std::string& why_not) {
  if (!streams.input_terminal || !streams.output_terminal) {
    why_not = !streams.input_terminal && !streams.output_terminal
                  ? "hypotrochoid: no terminal: standard input and output are not terminals"
              : !streams.input_terminal
                  ? "hypotrochoid: no terminal: standard input is not a terminal"
                  : "hypotrochoid: no terminal: standard output is not a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type != nullptr && std::string_view{type} == "dumb") {
    why_not = "hypotrochoid: no terminal: the terminal (TERM=dumb) cannot place text or colours";
    return nullptr;
  }
  return std::make_unique<TerminalDisplay>(streams);
}

}  // namespace host
