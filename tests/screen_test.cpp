// The in-memory screen's console text: cells painted from the font, the cursor's moves on the
// control characters, wrapping, scrolling, and the record of the text left in each cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/font.h"
#include "platform/screen/screen.h"
#include "tests/case_name.h"

namespace host {
// A failure shows a mode by its number, not its bytes.
static void PrintTo(const ScreenMode& mode, std::ostream* os) {
  *os << "mode " << mode.number;
}
}  // namespace host

namespace {

using host::Screen;
using host::ScreenMode;

// The fields are mode number, width, height, colours, text columns, text rows and cell height. The
// text grid fills the picture exactly: in mode 18, 80 columns of 8 pixels make 640 and 30 rows of
// 16 make 480. A mode added here must keep that, since the tests find cells by multiplying.
constexpr ScreenMode mode_18{18, 640, 480, 16, 80, 30, 16};
constexpr ScreenMode mode_16{16, 640, 350, 16, 80, 25, 14};
constexpr ScreenMode mode_14{14, 640, 200, 16, 80, 25, 8};
constexpr ScreenMode mode_4{4, 320, 200, 4, 40, 25, 8};

// The mode is set before the screen is handed out because put_text does nothing in text mode.
std::unique_ptr<Screen> screen_in(const ScreenMode& mode) {
  auto screen = std::make_unique<Screen>();
  screen->set_graphics_mode(mode);
  return screen;
}

// Copies the pixels, one byte each, row after row, so a test can go on drawing and still compare
// with the earlier picture.
std::vector<std::uint8_t> picture(const Screen& screen) {
  return {screen.pixels(),
          screen.pixels() + static_cast<std::size_t>(screen.width()) * screen.height()};
}

// Nothing is clipped here, so the caller keeps the rectangle inside the picture.
void fill_rectangle(Screen& screen, int left, int top, int width, int height, std::uint8_t colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      screen.set_pixel(x, y, colour);
    }
  }
}

// A picture with a different colour almost everywhere, so that moved or cleared pixels show.
void paint_pattern(Screen& screen) {
  const int colours = screen.mode().colours;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      // The remainder keeps the value within the mode's colours. At x = 4, y = 1 the sum is 1 + 7
      // = 8, which gives colour 8 with 16 colours and 0 with 4.
      screen.set_pixel(x, y, static_cast<std::uint8_t>((x / 3 + y * 7) % colours));
    }
  }
}

// Every pixel of the cell is the glyph's bit in the highest colour, or 0.
void expect_cell_holds(const Screen& screen, int row, int column, unsigned char c) {
  const ScreenMode& mode = screen.mode();
  const std::uint8_t* glyph = host::font_for_cell_height(mode.cell_height).glyph(c);
  const int ink = mode.colours - 1;
  for (int r = 0; r < mode.cell_height; ++r) {
    for (int b = 0; b < Screen::cell_width; ++b) {
      const int x = column * Screen::cell_width + b;
      const int y = row * mode.cell_height + r;
      // A glyph has one byte for each pixel line, highest bit leftmost: a byte of 0x18 would ink
      // pixels 3 and 4 of the eight.
      const int expected = (glyph[r] & (0x80 >> b)) != 0 ? ink : 0;
      // A failed ASSERT leaves only this helper: the calling test goes on, but the check of the
      // text record below is skipped.
      ASSERT_EQ(screen.pixel(x, y), expected)
          << "'" << c << "' at row " << row << " column " << column << ", pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(screen.text_at(row, column), static_cast<char>(c));
}

class EveryMode : public testing::TestWithParam<ScreenMode> {};

TEST_P(EveryMode, ACharacterPaintsItsWholeCellOverAColouredPicture) {
  const auto screen = screen_in(GetParam());
  const ScreenMode& mode = GetParam();
  // Colour 1 is neither 0 nor the ink, which is 3 or 15, so a pixel the text failed to paint can't
  // pass for either.
  const std::uint8_t background = 1;
  fill_rectangle(*screen, 0, 0, screen->width(), 2 * mode.cell_height, background);
  screen->put_text("A g");
  expect_cell_holds(*screen, 0, 0, 'A');
  expect_cell_holds(*screen, 0, 1, ' ');  // a blank glyph clears its cell
  expect_cell_holds(*screen, 0, 2, 'g');
  // The rest of the picture is untouched.
  for (int y = 0; y < 2 * mode.cell_height; ++y) {
    for (int x = 3 * Screen::cell_width; x < screen->width(); ++x) {
      ASSERT_EQ(screen->pixel(x, y), background) << x << "," << y;
    }
  }
  // The pixel line just under the three cells must keep the background, which shows up a glyph
  // painted one line too tall.
  for (int x = 0; x < 3 * Screen::cell_width; ++x) {
    ASSERT_EQ(screen->pixel(x, mode.cell_height), background) << x;
  }
  EXPECT_EQ(screen->cursor_row(), 0);
  EXPECT_EQ(screen->cursor_column(), 3);
}

TEST_P(EveryMode, WritingPastTheLastColumnWrapsToTheNextRow) {
  const auto screen = screen_in(GetParam());
  const int columns = GetParam().text_columns;
  // One short of a full row: in mode 18, 79 x's leave column 79 for the y, and the z goes to row
  // 1, column 0.
  const std::string line(static_cast<std::size_t>(columns - 1), 'x');
  screen->put_text(line + "yz");
  expect_cell_holds(*screen, 0, columns - 1, 'y');
  expect_cell_holds(*screen, 1, 0, 'z');
  EXPECT_EQ(screen->cursor_row(), 1);
  EXPECT_EQ(screen->cursor_column(), 1);
}

TEST_P(EveryMode, FillingTheLastColumnPutsTheCursorAtTheStartOfTheNextRow) {
  const auto screen = screen_in(GetParam());
  screen->put_text(std::string(static_cast<std::size_t>(GetParam().text_columns), 'x'));
  // The wrap comes with the character that fills the row, not with the one after it.
  EXPECT_EQ(screen->cursor_row(), 1);
  EXPECT_EQ(screen->cursor_column(), 0);
}

TEST_P(EveryMode, ALineFeedOnTheLastRowScrollsThePictureUpOneTextRow) {
  const ScreenMode& mode = GetParam();
  const auto screen = screen_in(mode);
  // The carriage return is needed because a line feed keeps the column. Without it "bottom" would
  // start at column 3 and the checks of its letters would look in the wrong cells.
  screen->put_text("top\r");
  // From row 0 this many line feeds reach the last row without scrolling, 29 of them in mode 18,
  // so "top" stays on row 0 until the line feed under test.
  screen->put_text(std::string(static_cast<std::size_t>(mode.text_rows - 1), '\n'));
  screen->put_text("bottom");
  paint_pattern(*screen);  // over the text: the picture moves, whatever it holds
  ASSERT_EQ(screen->cursor_row(), mode.text_rows - 1);
  // Picture and count are taken after the pattern is painted, since set_pixel changes both.
  const std::vector<std::uint8_t> before = picture(*screen);
  const std::uint64_t changes = screen->changes();

  screen->put_text("\n");

  EXPECT_EQ(screen->cursor_row(), mode.text_rows - 1);
  EXPECT_EQ(screen->cursor_column(), 6);  // a line feed keeps the column
  EXPECT_GT(screen->changes(), changes);
  const int shift = mode.cell_height;
  for (int y = 0; y < mode.height; ++y) {
    for (int x = 0; x < mode.width; ++x) {
      const int expected = y + shift < mode.height ? before[(y + shift) * mode.width + x] : 0;
      ASSERT_EQ(screen->pixel(x, y), expected) << x << "," << y;
    }
  }
  // The text moved with it: "top" has gone off the top, "bottom" is a row higher.
  EXPECT_EQ(screen->text_at(0, 0), 0);
  // The letters are still on record although the pattern was painted over them: set_pixel changes
  // the picture and leaves the text record alone.
  EXPECT_EQ(screen->text_at(mode.text_rows - 2, 0), 'b');
  EXPECT_EQ(screen->text_at(mode.text_rows - 2, 5), 'm');
  for (int column = 0; column < mode.text_columns; ++column) {
    EXPECT_EQ(screen->text_at(mode.text_rows - 1, column), 0) << column;
  }
}

TEST_P(EveryMode, WrappingOnTheLastRowScrolls) {
  const ScreenMode& mode = GetParam();
  const auto screen = screen_in(mode);
  screen->put_text(std::string(static_cast<std::size_t>(mode.text_rows - 1), '\n'));
  // The last w fills the bottom row, so the wrap has no next row and scrolls instead. The w's move
  // up one row and the v lands at the start of the cleared one.
  screen->put_text(std::string(static_cast<std::size_t>(mode.text_columns), 'w') + "v");
  EXPECT_EQ(screen->cursor_row(), mode.text_rows - 1);
  EXPECT_EQ(screen->cursor_column(), 1);
  EXPECT_EQ(screen->text_at(mode.text_rows - 2, mode.text_columns - 1), 'w');
  expect_cell_holds(*screen, mode.text_rows - 1, 0, 'v');
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, testing::Values(mode_18, mode_16, mode_14, mode_4),
                         [](const testing::TestParamInfo<ScreenMode>& info) {
                           return "Mode" + std::to_string(info.param.number);
                         });

// Control characters move the cursor and draw nothing.
struct CursorCase {
  const char* before;   // text written first
  const char* control;  // then this, which must leave the picture as it was
  int row;
  int column;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the one that holds
// CursorCase.
void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << testing_support::quoted(c.control) << " after " << testing_support::quoted(c.before);
}

class ControlCharacters : public testing::TestWithParam<CursorCase> {};

TEST_P(ControlCharacters, MoveTheCursorAndDrawNothing) {
  const auto screen = screen_in(mode_18);
  screen->put_text(GetParam().before);
  const std::vector<std::uint8_t> drawn = picture(*screen);
  // The row is kept because the control may move the cursor, and the text must be compared where
  // it was written.
  const int row = screen->cursor_row();
  std::string text_before;
  for (int column = 0; column < mode_18.text_columns; ++column) {
    // An empty cell adds a 0 character, which std::string keeps, so a cell that went from empty to
    // a space makes the strings differ.
    text_before += screen->text_at(row, column);
  }

  screen->put_text(GetParam().control);

  EXPECT_EQ(screen->cursor_row(), GetParam().row);
  EXPECT_EQ(screen->cursor_column(), GetParam().column);
  EXPECT_TRUE(picture(*screen) == drawn) << "the picture changed";
  std::string text_after;
  for (int column = 0; column < mode_18.text_columns; ++column) {
    text_after += screen->text_at(row, column);
  }
  EXPECT_EQ(text_after, text_before);
}

// Backspace stops at column 0 and doesn't climb to the row above, as three of them after "\nab"
// show. A tab goes on to the next multiple of 8, so it takes column 7 to 8 but column 8 to 16. A
// bell leaves the cursor where it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlCharacters,
    testing::Values(CursorCase{"abc", "\r", 0, 0}, CursorCase{"\n\nabc", "\r", 2, 0},
                    CursorCase{"abc", "\n", 1, 3}, CursorCase{"", "\n", 1, 0},
                    CursorCase{"abc", "\r\n", 1, 0}, CursorCase{"abc", "\b", 0, 2},
                    CursorCase{"abc", "\b\b\b", 0, 0}, CursorCase{"abc", "\b\b\b\b\b", 0, 0},
                    CursorCase{"", "\b", 0, 0}, CursorCase{"\nab", "\b\b\b", 1, 0},
                    CursorCase{"", "\t", 0, 8}, CursorCase{"a", "\t", 0, 8},
                    CursorCase{"abcdefg", "\t", 0, 8}, CursorCase{"abcdefgh", "\t", 0, 16},
                    CursorCase{"ab", "\t\t", 0, 16}, CursorCase{"\nabcdefghij", "\t", 1, 16},
                    CursorCase{"abc", "\a", 0, 3}, CursorCase{"", "\a\a", 0, 0}),
    [](const testing::TestParamInfo<CursorCase>& info) {
      return testing_support::text_name(info.param.control) + "_after_" +
             testing_support::text_name(info.param.before);
    });

TEST(Screen, ATabPastTheLastStopWrapsToTheNextRow) {
  const auto screen = screen_in(mode_4);
  // From column 37 the next tab stop is 40, which is past column 39, the last one in mode 4, so
  // the cursor wraps.
  screen->put_text(std::string(37, 'x') + "\t");
  EXPECT_EQ(screen->cursor_row(), 1);
  EXPECT_EQ(screen->cursor_column(), 0);
  EXPECT_EQ(screen->text_at(0, 38), 0) << "a tab paints nothing";
}

TEST(Screen, BackspaceThenACharacterOverwritesTheCell) {
  const auto screen = screen_in(mode_14);
  // The backspace goes back to column 1 without erasing; it is the Z that must clear what is left
  // of the b.
  screen->put_text("ab\bZ");
  expect_cell_holds(*screen, 0, 0, 'a');
  expect_cell_holds(*screen, 0, 1, 'Z');
  EXPECT_EQ(screen->cursor_column(), 2);
}

TEST(Screen, TextAfterALineFeedStartsAtTheSameColumnOfTheNextRow) {
  const auto screen = screen_in(mode_16);
  screen->put_text("ab\ncd");
  expect_cell_holds(*screen, 1, 2, 'c');
  expect_cell_holds(*screen, 1, 3, 'd');
  EXPECT_EQ(screen->text_at(1, 0), 0);
}

TEST(Screen, TextAtTracksTheCharactersWrittenAndClearEmptiesIt) {
  const auto screen = screen_in(mode_18);
  screen->put_text("Hi\r\n  there");
  EXPECT_EQ(screen->text_at(0, 0), 'H');
  EXPECT_EQ(screen->text_at(0, 1), 'i');
  // A cell not written to gives 0, while a written space gives ' ', as on the next row.
  EXPECT_EQ(screen->text_at(0, 2), 0);
  EXPECT_EQ(screen->text_at(1, 0), ' ');
  EXPECT_EQ(screen->text_at(1, 2), 't');
  EXPECT_EQ(screen->text_at(1, 6), 'e');
  // A pixel outside any text record, so that clear has more than characters to remove.
  screen->set_pixel(5, 5, 9);

  screen->clear();

  for (int row = 0; row < mode_18.text_rows; ++row) {
    for (int column = 0; column < mode_18.text_columns; ++column) {
      ASSERT_EQ(screen->text_at(row, column), 0) << row << "," << column;
    }
  }
  EXPECT_EQ(screen->cursor_row(), 0);
  EXPECT_EQ(screen->cursor_column(), 0);
  for (const std::uint8_t pixel : picture(*screen)) {
    ASSERT_EQ(pixel, 0);
  }
}

TEST(Screen, SettingAGraphicsModeClearsThePictureTheTextAndTheCursor) {
  const auto screen = screen_in(mode_18);
  paint_pattern(*screen);
  screen->put_text("\n\nxyz");
  screen->set_graphics_mode(mode_4);
  EXPECT_EQ(screen->width(), 320);
  EXPECT_EQ(screen->height(), 200);
  EXPECT_EQ(screen->cursor_row(), 0);
  EXPECT_EQ(screen->cursor_column(), 0);
  EXPECT_EQ(screen->text_at(2, 0), 0);
  for (const std::uint8_t pixel : picture(*screen)) {
    ASSERT_EQ(pixel, 0);
  }
}

TEST(Screen, ChangesGrowsWithEveryDrawing) {
  const auto screen = screen_in(mode_14);
  std::uint64_t last = screen->changes();
  // Moves last forward after each check, so a step is compared with the one just before it and not
  // with the start.
  const auto expect_grew = [&](const char* what) {
    EXPECT_GT(screen->changes(), last) << what;
    last = screen->changes();
  };
  screen->set_pixel(1, 2, 3);
  expect_grew("set_pixel");
  screen->put_text("a");
  expect_grew("put_text");
  // Mode 14 has 25 rows: the first 24 line feeds reach the last row and the 25th scrolls.
  screen->put_text(std::string(25, '\n'));
  expect_grew("scroll");
  screen->clear();
  expect_grew("clear");
  screen->set_graphics_mode(mode_18);
  expect_grew("set_graphics_mode");
  screen->set_text_mode();
  expect_grew("set_text_mode");
}

TEST(Screen, PutTextInTextModeDoesNothing) {
  Screen screen;
  screen.set_text_mode();
  const std::uint64_t changes = screen.changes();
  screen.put_text("abc\n\tdef");
  EXPECT_FALSE(screen.graphics());
  EXPECT_EQ(screen.cursor_row(), 0);
  EXPECT_EQ(screen.cursor_column(), 0);
  EXPECT_EQ(screen.text_at(0, 0), 0);
  EXPECT_EQ(screen.changes(), changes);
}

TEST(Screen, PaletteFollowsTheNumberOfColours) {
  const auto screen = screen_in(mode_18);
  const std::uint32_t sixteen[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(screen->palette()[i], sixteen[i]) << i;
  }
  screen->set_graphics_mode(mode_4);
  // These are entries 0, 11, 13 and 15 of the sixteen above, so a pixel value means another colour
  // once the mode changes.
  const std::uint32_t four[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(screen->palette()[i], four[i]) << i;
  }
}

}  // namespace
