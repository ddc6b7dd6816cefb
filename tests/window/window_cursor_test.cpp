#include "platform/displays/window/window_cursor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/machine/adapter.h"

namespace {

using namespace std::chrono_literals;
using host::Adapter;
using host::CursorMark;
using host::Screen;
using host::TextCursor;
using Time = host::window_clock::Time;

std::unique_ptr<Screen> screen_in(Adapter adapter, std::int16_t number) {
  auto screen = std::make_unique<Screen>();
  screen->set_graphics_mode(host::find_mode(host::describe(adapter), number)->screen);
  return screen;
}

struct UnderlineCase {
  Adapter adapter;
  std::int16_t mode;
  const char* text;  // typed from the top-left corner
  CursorMark mark;
};

// An underline in the text colour under the cell where the next character goes.
TEST(TextCursor, UnderlinesTheCellWhereTypingGoes) {
  const UnderlineCase cases[] = {
      {Adapter::vga, 18, "", {0, 14, 8, 2, 0xFFFFFF}},
      {Adapter::vga, 18, "Pen position (>1): ", {152, 14, 8, 2, 0xFFFFFF}},
      {Adapter::vga, 18, "3\r\n\r\nPen", {24, 46, 8, 2, 0xFFFFFF}},
      {Adapter::ega, 16, "ab\r\n", {0, 26, 8, 2, 0xFFFFFF}},
      {Adapter::ega, 14, "abc", {24, 7, 8, 1, 0xFFFFFF}},
      {Adapter::cga, 4, "\r\n\r\n\tx", {72, 23, 8, 1, 0xFFFFFF}},  // the 4 colours' white
      {Adapter::ega64, 16, "", {0, 12, 8, 2, 0xFFFFFF}},
      // The last column wraps: the cursor is at the start of the next row.
      {Adapter::cga, 4, "0123456789012345678901234567890123456789", {0, 15, 8, 1, 0xFFFFFF}},
  };
  for (const UnderlineCase& c : cases) {
    auto screen = screen_in(c.adapter, c.mode);
    screen->put_text(c.text);
    TextCursor cursor;
    const Time now{1h};
    cursor.waiting(*screen, now);
    ASSERT_TRUE(cursor.mark(now).has_value()) << c.text;
    EXPECT_EQ(*cursor.mark(now), c.mark) << "mode " << c.mode << " after '" << c.text << "'";
  }
}

TEST(TextCursor, BlinksThenStaysAfterAWhileWithoutTyping) {
  auto screen = screen_in(Adapter::vga, 18);
  TextCursor cursor;
  const Time start{1h};
  cursor.waiting(*screen, start);
  const auto half = TextCursor::blink_half;
  struct Moment {
    Time at;
    bool shown;
  };
  const Moment moments[] = {
      {start, true},
      {start + half - 1ns, true},
      {start + half, false},
      {start + 2 * half - 1ns, false},
      {start + 2 * half, true},
      {start + 3 * half + 1ms, false},
      {start + TextCursor::blinking_for, true},  // steady from here on
      {start + TextCursor::blinking_for + half, true},
      {start + 10 * TextCursor::blinking_for, true},
  };
  for (const Moment& m : moments) {
    EXPECT_EQ(cursor.mark(m.at).has_value(), m.shown)
        << std::chrono::duration_cast<std::chrono::milliseconds>(m.at - start).count() << " ms";
  }
  // It says when it next changes, so that the window need not look before.
  EXPECT_EQ(cursor.next_change(start), start + half);
  EXPECT_EQ(cursor.next_change(start + half + 1ms), start + 2 * half);
  EXPECT_EQ(cursor.next_change(start + TextCursor::blinking_for), Time::max());
  for (Time t = start; t < start + TextCursor::blinking_for; t += 7ms) {
    const Time next = cursor.next_change(t);
    ASSERT_GT(next, t);
    ASSERT_EQ(cursor.mark(t).has_value(), cursor.mark(next - 1ns).has_value())
        << "it changes before it says it will";
  }
}

TEST(TextCursor, TypingShowsItAtOnceWhereTypingGoes) {
  auto screen = screen_in(Adapter::vga, 18);
  TextCursor cursor;
  const Time start{1h};
  cursor.waiting(*screen, start);
  const Time off = start + TextCursor::blink_half + 10ms;
  cursor.waiting(*screen, off);  // nothing typed: it goes on blinking
  EXPECT_FALSE(cursor.mark(off).has_value());
  screen->put_text("3");
  cursor.waiting(*screen, off);
  ASSERT_TRUE(cursor.mark(off).has_value());
  EXPECT_EQ(cursor.mark(off)->x, 8);
  // A key that changes the screen but not the cursor's place (a character typed over and
  // erased) shows it too.
  const Time later = off + TextCursor::blink_half + 10ms;
  ASSERT_FALSE(cursor.mark(later).has_value());
  screen->put_text("\b \b");
  screen->put_text("4");
  cursor.waiting(*screen, later);
  EXPECT_TRUE(cursor.mark(later).has_value());
  // Long after the last key it stays; a new key starts the blinking again.
  const Time idle = later + 2 * TextCursor::blinking_for;
  EXPECT_EQ(cursor.next_change(idle), Time::max());
  screen->put_text("5");
  cursor.waiting(*screen, idle);
  EXPECT_EQ(cursor.next_change(idle), idle + TextCursor::blink_half);
}

TEST(TextCursor, NoneWhileNoReplyIsAwaited) {
  auto screen = screen_in(Adapter::vga, 18);
  TextCursor cursor;
  const Time start{1h};
  EXPECT_FALSE(cursor.active());
  EXPECT_FALSE(cursor.mark(start).has_value());
  EXPECT_EQ(cursor.next_change(start), Time::max());
  cursor.waiting(*screen, start);
  EXPECT_TRUE(cursor.active());
  cursor.stop();
  EXPECT_FALSE(cursor.active());
  EXPECT_FALSE(cursor.mark(start).has_value());
  EXPECT_EQ(cursor.next_change(start), Time::max());
}

}  // namespace
