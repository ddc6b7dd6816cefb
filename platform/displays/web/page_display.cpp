// The page's display: the screen painted into the page's canvas and the keys typed on the page.
// The program runs on the browser's own thread, so the display hands the browser its turn about
// once a frame while the plot runs flat out, and while it waits for a key.
#include "platform/displays/web/page_display.h"

#include <algorithm>
#include <cstdint>

#include "platform/displays/web/page_script.h"
#include "platform/screen/screen.h"

namespace host {
namespace {

constexpr double frame_milliseconds = 1000.0 / 60;
// How often the page's status hears how far the plot is: often enough to follow, rarely enough
// to cost the plot nothing.
constexpr double progress_milliseconds = 250;
// Reading the page's clock costs about a tenth of a batch's arithmetic, so flat out it is read
// only every so many key tests: as many as keep the reads a fraction of a millisecond apart.
constexpr double closest_clock_reads = 0.25;
constexpr double furthest_clock_reads = 1;
constexpr int most_tests_between_clock_reads = 256;

class PageDisplay final : public Display {
 public:
  void mode_changed(const Screen& screen) override {
    hide_cursor();
    shown_ = screen.graphics();
    if (shown_) {
      paint(screen);
    } else {
      page_script::plotting(batches());
      page_script::mode_left();
    }
  }

  // Called at every key test, which comes before each batch, and while the pace waits between
  // batches: a test that follows no wait is the next batch's.
  void drawing(const Screen& screen) override {
    hide_cursor();
    if (!page_script::paused_since_asked()) {
      ++key_tests_;
    } else {
      tests_between_clock_reads_ = 1;  // paced: each test may be the one that is due
      tests_until_clock_read_ = 1;
    }
    if (--tests_until_clock_read_ > 0 && key_tests_ != 2) {
      return;
    }
    const double now = page_script::now();
    space_clock_reads(now);
    if (key_tests_ == 2 || now - last_progress_ >= progress_milliseconds) {
      page_script::plotting(batches());
      last_progress_ = now;
    }
    // Flat out the plot never waits, so the browser gets its turn here, once a frame.
    if (now - last_turn_ >= frame_milliseconds) {
      if (screen.changes() != painted_changes_) {
        paint(screen);
      }
      page_script::yield_to_page();
      last_turn_ = page_script::now();
    }
  }

  void line_awaited(const Screen& screen, bool typed_here) override {
    if (screen.changes() != painted_changes_) {
      paint(screen);
    }
    if (typed_here) {
      show_cursor(screen);
    }
  }

  void holding(const Screen& screen) override {
    hide_cursor();
    page_script::plotting(batches());
    paint(screen);
    page_script::holding();
  }

  bool has_keyboard() const override { return true; }
  Shows shows() const override { return Shows::picture; }

  int next_key(const Screen& /*screen*/, bool wait) override {
    if (!shown_) {
      return keyboard_closed;  // no picture to type on: input ends
    }
    int key = page_script::take_key();
    if (key < 0 && wait) {
      page_script::wait_for_input(frame_milliseconds);
      last_turn_ = page_script::now();
      key = page_script::take_key();
    }
    return key < 0 ? no_key : key;
  }

 private:
  // Doubled while reads come closer than the closest, halved when they are further than the
  // furthest apart.
  void space_clock_reads(double now) {
    const double since = now - last_clock_read_;
    last_clock_read_ = now;
    if (since < closest_clock_reads) {
      tests_between_clock_reads_ =
          std::min(2 * tests_between_clock_reads_, most_tests_between_clock_reads);
    } else if (since > furthest_clock_reads) {
      tests_between_clock_reads_ = std::max(tests_between_clock_reads_ / 2, 1);
    }
    tests_until_clock_read_ = tests_between_clock_reads_;
  }

  void paint(const Screen& screen) {
    page_script::paint(screen);
    painted_changes_ = screen.changes();
  }

  // An underline where the next character goes: two pixels in the taller cells, one in the
  // 8-pixel ones, in the text colour, as the window draws it.
  void show_cursor(const Screen& screen) {
    const ScreenMode& mode = screen.mode();
    const int thickness = mode.cell_height >= 14 ? 2 : 1;
    page_script::show_cursor(screen.cursor_column() * Screen::cell_width,
                             (screen.cursor_row() + 1) * mode.cell_height - thickness,
                             Screen::cell_width, thickness, screen.palette()[mode.colours - 1]);
    cursor_shown_ = true;
  }

  void hide_cursor() {
    if (cursor_shown_) {
      page_script::hide_cursor();
      cursor_shown_ = false;
    }
  }

  bool shown_ = false;
  bool cursor_shown_ = false;
  std::uint64_t painted_changes_ = 0;
  double last_turn_ = 0;
  // The first key test comes before any batch is drawn.
  std::uint64_t batches() const { return key_tests_ > 0 ? key_tests_ - 1 : 0; }

  std::uint64_t key_tests_ = 0;
  double last_progress_ = 0;
  double last_clock_read_ = 0;
  int tests_between_clock_reads_ = 1;
  int tests_until_clock_read_ = 1;
};

}  // namespace

std::unique_ptr<Display> open_page_display() {
  return std::make_unique<PageDisplay>();
}

}  // namespace host
