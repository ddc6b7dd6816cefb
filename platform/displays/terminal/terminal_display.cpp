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
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/displays/display.h"
#include "platform/displays/terminal/terminal_cells.h"
#include "platform/screen/screen.h"
#include "platform/system/terminal.h"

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

using Clock = std::chrono::steady_clock;
constexpr auto frame_interval = std::chrono::nanoseconds(std::chrono::seconds(1)) / 30;
constexpr TerminalSize fallback_size{80, 24};

constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view hide_cursor = "\x1b[?25l";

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

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(const DisplayStreams& streams, Terminal& terminal)
      : output_(streams.output), terminal_(terminal), symbols_(symbols_for_locale()) {
    struct sigaction action {};
    action.sa_handler = on_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous_resize_action_);
  }

  ~TerminalDisplay() override {
    terminal_.leave_alternate_screen();
    sigaction(SIGWINCH, &previous_resize_action_, nullptr);
  }

  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  void mode_changed(const Screen& screen) override {
    if (!screen.graphics()) {
      terminal_.leave_alternate_screen();
      cursor_shown_ = false;
      return;
    }
    out_.clear();
    if (!terminal_.on_alternate_screen()) {
      terminal_.enter_alternate_screen();
      cursor_shown_ = false;
    }
    terminal_resized = 0;
    picture_.lay_out(size_of(output_), screen.mode(), symbols_);
    writer_.forget();
    echo_expected_ = false;
    compose_frame(screen, false);
    send_frame(screen, Clock::now());
  }

  void drawing(const Screen& screen) override { update(screen, false); }

  // The terminal has no keyboard of its own: whatever types the line, the terminal echoes it.
  void line_awaited(const Screen& screen, bool /*typed_here*/) override { update(screen, true); }

  void holding(const Screen& screen) override {
    if (terminal_.on_alternate_screen() && !output_failed_) {
      writer_.forget();
      compose_frame(screen, false);
      send_frame(screen, Clock::now());
    }
  }

  Shows shows() const override { return Shows::picture_on_terminal; }

 private:
  // Called for every batch of dots: cheap unless a frame is due. Before a line read the frame
  // cannot wait for its turn: the read waits, with the prompt on the screen.
  void update(const Screen& screen, bool line_follows) {
    if (!terminal_.on_alternate_screen() || output_failed_ || !screen.graphics()) {
      return;
    }
    if (terminal_.take_redraw_request()) {
      terminal_resized = 1;  // continued after Ctrl+Z: the terminal shows something else
    }
    const bool resized = terminal_resized != 0;
    if (!resized && !line_follows && screen.changes() == drawn_changes_) {
      return;
    }
    // A resize is drawn at its frame too: a storm of them must not flood the terminal.
    const Clock::time_point now = Clock::now();
    if (!line_follows && now < next_frame_) {
      return;
    }
    compose_frame(screen, line_follows);
    send_frame(screen, now);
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
    std::string frame{alternate_screen_entry};
    resume_writer_.forget();
    resume_writer_.draw(picture_, frame);
    resume_writer_.place_cursor(echo_position(screen), ink, paper, frame);
    if (cursor_wanted) {
      frame += show_cursor;
    }
    terminal_.set_resume_frame(std::move(frame));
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

  // One write per frame; none once a break has given the terminal back, or while the program is
  // stopped or in the background.
  void send_frame(const Screen& screen, Clock::time_point now) {
    if (!out_.empty() && !terminal_.write_to_alternate_screen(out_)) {
      output_failed_ = true;
    }
    out_.clear();
    drawn_changes_ = screen.changes();
    next_frame_ = now + frame_interval;
  }

  int output_;
  Terminal& terminal_;
  Symbols symbols_;
  terminal::CellPicture picture_;
  terminal::CellWriter writer_;
  std::string out_;
  std::uint64_t drawn_changes_ = 0;
  Clock::time_point next_frame_{};
  bool cursor_shown_ = false;
  bool echo_expected_ = false;
  bool output_failed_ = false;
  terminal::CellWriter resume_writer_;
  struct sigaction previous_resize_action_ {};
};

}  // namespace

std::unique_ptr<Display> open_terminal_display(const DisplayStreams& streams, Terminal& terminal,
                                               std::string& why_not) {
  // With the replies from a file or a pipe, the keys come from the controlling terminal.
  const bool keys = streams.terminal_keys >= 0;
  if (!keys || !streams.output_terminal) {
    why_not = !keys && !streams.output_terminal
                  ? "hypotrochoid: no terminal: standard input and output are not terminals"
              : !keys ? "hypotrochoid: no terminal: standard input is not a terminal, and there is "
                        "no controlling terminal to read keys from"
                      : "hypotrochoid: no terminal: standard output is not a terminal";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type != nullptr && std::string_view{type} == "dumb") {
    why_not = "hypotrochoid: no terminal: the terminal (TERM=dumb) cannot place text or colours";
    return nullptr;
  }
  return std::make_unique<TerminalDisplay>(streams, terminal);
}

}  // namespace host
