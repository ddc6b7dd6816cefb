// The terminal display's drawing: the 4:3 fit, every lit pixel kept, the most visible colour
// chosen, console text as characters, and the escape sequences checked against a model
// terminal, which must end up showing exactly the cells drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/displays/terminal/terminal_cells.h"
#include "platform/screen/screen.h"
#include "tests/terminal/terminal_model.h"

namespace {

using host::Screen;
using host::ScreenMode;
using host::terminal::Cell;
using host::terminal::CellPicture;
using host::terminal::CellWriter;
using host::terminal::Layout;
using host::terminal::Symbols;
using host::terminal::TerminalSize;
using testing_support::TerminalModel;

// Most tests here follow one path: put a Screen in a graphics mode, lay a CellPicture out for a
// terminal size, render the screen into it, then compare its cells with palette colours or the
// Layout's figures. The writer tests go on from there: a CellWriter turns the picture into bytes,
// a TerminalModel applies them, and the two must agree cell by cell. The order matters, since
// lay_out comes before render and render before draw. A CellWriter remembers what it last wrote,
// so its output has to reach the same model in sequence. Random dots come from fixed seeds, so a
// failing run repeats.
constexpr ScreenMode mode_18{18, 640, 480, 16, 80, 30, 16};
constexpr ScreenMode mode_16{16, 640, 350, 16, 80, 25, 14};
constexpr ScreenMode mode_14{14, 640, 200, 16, 80, 25, 8};
constexpr ScreenMode mode_4{4, 320, 200, 4, 40, 25, 8};
// Each mode's last number is its height divided by its text rows: 480 / 30 = 16, 350 / 25 = 14,
// 200 / 25 = 8. Only mode_4 has four colours and 320 pixels across, so loops over colours or
// positions take their bounds from the mode.
constexpr ScreenMode all_modes[] = {mode_18, mode_16, mode_14, mode_4};

// The small sizes cannot hold a whole row of text, and 400 x 120 reaches the limit of one cell
// pixel per screen pixel: 120 rows of half blocks would be 240 cell pixels, more than the 200
// lines of mode_14 and mode_4.
constexpr TerminalSize sizes[] = {{80, 24}, {80, 25}, {132, 43},  {200, 60}, {40, 50},
                                  {20, 6},  {3, 2},   {400, 120}, {1, 1}};
constexpr Symbols all_symbols[] = {Symbols::half_blocks, Symbols::whole_cells};

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t white = 0xFFFFFF;

// The two cell pixels that a cell shows, upper then lower (the same twice for whole cells).
std::pair<std::uint32_t, std::uint32_t> halves(const Cell& cell) {
  // A half block paints its own half in the foreground and leaves the other half to the
  // background, so the lower block gives the two colours in the opposite order.
  if (cell.glyph == host::terminal::upper_half_block) {
    return {cell.foreground, cell.background};
  }
  if (cell.glyph == host::terminal::lower_half_block) {
    return {cell.background, cell.foreground};
  }
  // The check is non-fatal because a fatal one needs a function that returns void; after a failure
  // the background still goes back to the caller.
  EXPECT_EQ(cell.glyph, U' ') << "a picture cell holds neither half block nor space";
  return {cell.background, cell.background};
}

// Row and column are terminal coordinates, not places within the picture. A cell with both halves
// lit yields two entries, and so does a lit whole cell.
struct LitCell {
  int row;
  int column;
  std::uint32_t colour;
};

// Callers ask this before halves(), which fails the test on any other glyph. A space within
// console text also counts as picture, and adds nothing while its background is black.
bool shows_picture(const Cell& cell) {
  return cell.glyph == U' ' || cell.glyph == host::terminal::upper_half_block ||
         cell.glyph == host::terminal::lower_half_block;
}

// The lit cell pixels of the picture; cells that hold text are not picture.
std::vector<LitCell> lit_cells(const CellPicture& picture) {
  std::vector<LitCell> lit;
  // The walk covers the whole terminal and not just the picture, so a colour that strays into the
  // margins is found too.
  const TerminalSize size = picture.layout().terminal();
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      if (!shows_picture(picture.at(row, column))) {
        continue;
      }
      const auto [upper, lower] = halves(picture.at(row, column));
      for (const std::uint32_t colour : {upper, lower}) {
        if (colour != black) {
          lit.push_back({row, column, colour});
        }
      }
    }
  }
  return lit;
}

Screen graphics_screen(const ScreenMode& mode) {
  Screen screen;
  screen.set_graphics_mode(mode);
  return screen;
}

TEST(TerminalLayout, FitsThePictureAtFourByThreeCentred) {
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : sizes) {
      for (const Symbols symbols : all_symbols) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << mode.number << ", " << size.columns << "x" << size.rows);
        const Layout layout{size, mode, symbols};
        const int columns = layout.picture_columns();
        const int rows = layout.picture_rows();
        ASSERT_GE(columns, 1);
        ASSERT_GE(rows, 1);
        EXPECT_LE(columns, size.columns);
        EXPECT_LE(rows, size.rows);
        // Integer division leaves an odd spare column on the right, and likewise an odd spare row
        // at the bottom. Mode 18 on 132 x 43 makes a picture 115 columns wide: 132 - 115 = 17, so
        // 8 columns lie to its left and 9 to its right.
        EXPECT_EQ(layout.picture_left(), (size.columns - columns) / 2);
        EXPECT_EQ(layout.picture_top(), (size.rows - rows) / 2);
        // Never more cell pixels than screen pixels, either way.
        const int pixels_per_cell = symbols == Symbols::half_blocks ? 2 : 1;
        EXPECT_LE(columns, mode.width);
        EXPECT_LE(rows * pixels_per_cell, mode.height);
        // Below this size the ratio cannot hold to half a cell: at 1 x 1 the one row would want
        // 2.67 columns. At 3 x 2 it just can, with one row of three columns, since two rows would
        // want 5.33.
        if (size.columns >= 3 && size.rows >= 2) {
          // Cells twice as tall as wide: width over twice the height is 4:3, to the nearest cell.
          EXPECT_NEAR(columns, rows * 8.0 / 3.0, 0.5);
          // As large as it can be: the full height, or one more row would be too wide, or would
          // need more cell pixels than the screen has.
          const int one_more = rows + 1;
          EXPECT_TRUE(rows == size.rows || one_more * 8.0 / 3.0 > size.columns + 0.5 ||
                      one_more * pixels_per_cell > mode.height ||
                      one_more * 8.0 / 3.0 > mode.width + 0.5);
        }
      }
    }
  }
}

TEST(TerminalLayout, GivesEachTextCellACellOfItsOwnInReadingOrder) {
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : sizes) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode.number << ", " << size.columns << "x" << size.rows);
      const Layout layout{size, mode, Symbols::half_blocks};
      // Holds the terminal cells handed out so far; insert() reports false for a repeat, which is
      // how two text cells sharing one terminal cell would show.
      std::set<std::pair<int, int>> taken;
      int previous_row = -1;
      for (int row = 0; row < mode.text_rows; ++row) {
        int previous_column = -1;
        for (int column = 0; column < mode.text_columns; ++column) {
          const auto at = layout.text_cell(row, column);
          // A text cell may have no place when the terminal is too small for the mode's rows and
          // columns. Skipped cells leave previous_column alone, so the cells that remain must
          // still be adjacent.
          if (!at) {
            continue;
          }
          EXPECT_TRUE(taken.insert({at->row, at->column}).second) << row << "," << column;
          EXPECT_LT(at->row, size.rows);
          EXPECT_LT(at->column, size.columns);
          // Text reads as text: neighbours in a row are neighbours in the terminal.
          if (previous_column >= 0) {
            EXPECT_EQ(at->column, previous_column + 1);
          }
          previous_column = at->column;
          // The first column must lie strictly below the start of the previous text row, while
          // later columns may not lie above it: subtracting 1 turns "greater than" into "at
          // least".
          EXPECT_GT(at->row, previous_row - (column == 0 ? 0 : 1));
        }
        if (const auto first = layout.text_cell(row, 0)) {
          previous_row = first->row;
        }
      }
      // The first text cell is the picture's top-left, or as far left as a whole row needs.
      const auto origin = layout.text_cell(0, 0);
      // Even a 1 x 1 terminal must have room for the first text cell; the fatal check also guards
      // the dereferences below.
      ASSERT_TRUE(origin.has_value());
      EXPECT_EQ(origin->row, layout.picture_top());
      // For mode 18 on 80 x 24 the picture starts at column 8, but 80 text columns need them all,
      // so min(8, 80 - 80) = 0. On 132 x 43 it is min(8, 52) = 8. On 40 x 50 the difference is
      // negative and max() lifts it to 0.
      EXPECT_EQ(origin->column,
                std::min(layout.picture_left(), std::max(0, size.columns - mode.text_columns)));
    }
  }
}

TEST(TerminalPicture, KeepsALoneDotOnBlackInItsColourAndPlace) {
  std::mt19937 random{4};
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : sizes) {
      for (const Symbols symbols : all_symbols) {
        Screen screen = graphics_screen(mode);
        CellPicture picture;
        picture.lay_out(size, mode, symbols);
        // Corners and centre come first, because rounding at the edges is where a pixel could fall
        // outside every cell's block; six random places follow.
        std::vector<std::pair<int, int>> dots = {{0, 0},
                                                 {mode.width - 1, 0},
                                                 {0, mode.height - 1},
                                                 {mode.width - 1, mode.height - 1},
                                                 {mode.width / 2, mode.height / 2}};
        for (int i = 0; i < 6; ++i) {
          dots.push_back(
              {static_cast<int>(random() % mode.width), static_cast<int>(random() % mode.height)});
        }
        for (const auto& [x, y] : dots) {
          // Colour 0 is left out, as it could not be told from the black around it.
          for (int colour = 1; colour < mode.colours; ++colour) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode.number << ", " << size.columns << "x" << size.rows
                         << ", dot " << x << "," << y << " colour " << colour);
            // Clearing before each dot leaves a single lit pixel on the screen. The picture is
            // reused, so this also requires render to replace what the previous dot left behind.
            screen.clear();
            screen.set_pixel(x, y, static_cast<std::uint8_t>(colour));
            picture.render(screen);
            const std::vector<LitCell> lit = lit_cells(picture);
            ASSERT_FALSE(lit.empty()) << "the dot vanished";
            const Layout& layout = picture.layout();
            for (const LitCell& cell : lit) {
              EXPECT_EQ(cell.colour, screen.palette()[colour]);
              // In proportion to the dot's place on the screen, to within a cell.
              const double across =
                  layout.picture_left() + (x + 0.5) * layout.picture_columns() / mode.width;
              const double down =
                  layout.picture_top() + (y + 0.5) * layout.picture_rows() / mode.height;
              // Centres are compared with centres. For mode 18 on 80 x 24, x = 320 gives across =
              // 8 + 320.5 * 64 / 640 = 40.05; the dot falls in column 40, whose centre is 40.5, so
              // the difference is 0.45.
              EXPECT_NEAR(cell.column + 0.5, across, 1.0);
              EXPECT_NEAR(cell.row + 0.5, down, 1.0);
            }
          }
        }
      }
    }
  }
}

// The pixels are set in the order listed, and both colour fields are palette indices, not RGB
// values.
struct MixCase {
  const char* what;
  std::vector<std::pair<int, std::uint8_t>> pixels;  // count, colour
  std::uint8_t shown;
};

// Weights decide each case: ten red pixels make 510 against 255 for one white, so the axis wins,
// while two red make 102 against 127 for one light red, so the single pixel wins.
TEST(TerminalPicture, ShowsTheMostVisibleColourOfABlock) {
  // Visibility is count times brightness (0.299 R + 0.587 G + 0.114 B): white 255, light red
  // 127, red 51, blue 19; colour 0 only when nothing else is there.
  const std::vector<MixCase> cases = {
      {"a white dot beside a blue one", {{1, 1}, {1, 15}}, 15},
      {"ten pixels of red axis over one white dot", {{10, 4}, {1, 15}}, 4},
      {"a lone blue dot among black", {{1, 1}}, 1},
      {"four red dots outshine one light red", {{4, 4}, {1, 12}}, 4},
      {"one light red outshines two red", {{2, 4}, {1, 12}}, 12},
      {"black drawn over black stays black", {{5, 0}}, 0},
  };
  // On 80 x 24 with half blocks each cell pixel of mode 18 stands for a 10 x 10 block.
  const Screen blank = graphics_screen(mode_18);
  CellPicture picture;
  picture.lay_out({80, 24}, mode_18, Symbols::half_blocks);
  const Layout& layout = picture.layout();
  // Everything below rests on the 10 x 10 block, so it is checked first: 640 / 64 = 10 pixels
  // across, and 480 / (24 * 2) = 10 down.
  ASSERT_EQ(layout.picture_columns(), 64);
  ASSERT_EQ(layout.picture_rows(), 24);
  for (const MixCase& mix : cases) {
    SCOPED_TRACE(mix.what);
    Screen screen = blank;
    int n = 0;
    for (const auto& [count, colour] : mix.pixels) {
      // n runs on from one colour to the next, so no pixel overwrites an earlier one: ten red dots
      // fill y 200, and the white one after them goes to (100, 201).
      for (int i = 0; i < count; ++i, ++n) {
        screen.set_pixel(100 + n % 10, 200 + n / 10, colour);  // one block: x 100-109, y 200-209
      }
    }
    picture.render(screen);
    // x 100 is in block 100 / 10 = 10, hence column 10. y 200 is in block 20, and with two blocks
    // to a row that is the upper half of row 10; the lower half covers y 210-219 and must stay
    // black.
    const auto [upper, lower] =
        halves(picture.at(layout.picture_top() + 10, layout.picture_left() + 10));
    EXPECT_EQ(upper, screen.palette()[mix.shown]);
    EXPECT_EQ(lower, black);
  }
}

TEST(TerminalPicture, DrawsConsoleTextAsCharactersOverThePicture) {
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{160, 60}}) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode.number << ", " << size.columns << "x" << size.rows);
      Screen screen = graphics_screen(mode);
      // The two line ends put "Pen" on text row 2, with row 1 empty. The final control byte has no
      // printable form and must come out as a question mark.
      screen.put_text("Circle ratio (>=1: 3\r\n\r\nPen~\x01");
      CellPicture picture;
      picture.lay_out(size, mode, Symbols::half_blocks);
      picture.render(screen);
      // Text is expected in the mode's highest colour: 15 where there are sixteen, 3 in mode_4.
      const std::uint32_t ink = screen.palette()[mode.colours - 1];
      const std::vector<std::pair<int, std::string>> lines = {{0, "Circle ratio (>=1: 3"},
                                                              {2, "Pen~?"}};
      for (const auto& [row, line] : lines) {
        for (int column = 0; column < static_cast<int>(line.size()); ++column) {
          const auto at = picture.layout().text_cell(row, column);
          ASSERT_TRUE(at.has_value());
          const Cell& cell = picture.at(at->row, at->column);
          EXPECT_EQ(cell.glyph, static_cast<char32_t>(line[column]));
          EXPECT_EQ(cell.background, black);
          // A space shows nothing of its foreground, so that colour is left open.
          if (line[column] != ' ') {
            EXPECT_EQ(cell.foreground, ink);
          }
        }
      }
      // The glyphs' pixels are not drawn as picture as well.
      EXPECT_TRUE(lit_cells(picture).empty());
      EXPECT_TRUE(picture.has_text());
      // Clearing the screen removes its text as well as its pixels; the picture is asked again
      // only after another render.
      screen.clear();
      picture.render(screen);
      EXPECT_FALSE(picture.has_text());
    }
  }
}

TEST(TerminalPicture, ShowsTheDotsAroundTextButNotUnderIt) {
  Screen screen = graphics_screen(mode_18);
  screen.put_text("A");
  screen.set_pixel(20, 4, 10);  // beside the text cell
  CellPicture picture;
  // 240 rows of half blocks give 480 cell pixels and 240 * 8 / 3 = 640 columns, so the dot at (20,
  // 4) lands in column 20 and in the upper half of row 4 / 2 = 2.
  picture.lay_out({640, 240}, mode_18, Symbols::half_blocks);  // a cell pixel per screen pixel
  picture.render(screen);
  const auto letter = picture.layout().text_cell(0, 0);
  ASSERT_TRUE(letter.has_value());
  EXPECT_EQ(picture.at(letter->row, letter->column).glyph, U'A');
  const std::vector<LitCell> lit = lit_cells(picture);
  // The letter takes 8 x 16 screen pixels, which would spread over eight columns and eight rows
  // here. A count of exactly one proves that the dot is drawn and that none of the glyph's own
  // pixels are.
  ASSERT_EQ(lit.size(), 1u);
  EXPECT_EQ(lit[0].colour, screen.palette()[10]);
  EXPECT_EQ(lit[0].row, picture.layout().picture_top() + 2);
  EXPECT_EQ(lit[0].column, picture.layout().picture_left() + 20);
}

// Returns the bytes of one draw. They cover every cell only when the writer is new, has been told
// to forget, or meets a new size; otherwise just the changes are in them.
std::string full_draw(CellWriter& writer, const CellPicture& picture) {
  std::string out;
  writer.draw(picture, out);
  return out;
}

// The fatal check leaves only this helper at the first cell that differs, which avoids thousands
// of repeated failures; the calling test carries on.
void expect_model_shows(const TerminalModel& model, const CellPicture& picture) {
  const TerminalSize size = picture.layout().terminal();
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      ASSERT_EQ(model.at(row, column), picture.at(row, column)) << row << "," << column;
    }
  }
}

TEST(TerminalWriter, BringsTheTerminalToThePictureAndWritesOnlyChangedCells) {
  for (const Symbols symbols : all_symbols) {
    for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{33, 7}}) {
      SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
      Screen screen = graphics_screen(mode_18);
      screen.put_text("Circle ratio (>=1: ");
      CellPicture picture;
      picture.lay_out(size, mode_18, symbols);
      picture.render(screen);
      CellWriter writer;
      // The model starts out filled with '#' cells, so a cell that the first draw leaves out does
      // not match the picture.
      TerminalModel model{size.columns, size.rows};
      model.apply(full_draw(writer, picture));
      expect_model_shows(model, picture);
      // The count equals the number of cells, 1920 for 80 x 24, so none is written twice. Reading
      // it also resets it, which the count for the first frame below depends on.
      EXPECT_EQ(model.take_written(), size.columns * size.rows);

      std::string out;
      writer.draw(picture, out);
      EXPECT_EQ(out, "") << "an unchanged picture wrote something";

      // Frames of random dots in random colours, as a plot makes them.
      std::mt19937 random{18};
      for (int frame = 0; frame < 40; ++frame) {
        // This must be a copy, because render changes the picture's cells in place and the
        // comparison needs the old ones.
        const std::vector<Cell> before = picture.cells();
        for (int dot = 0; dot < 20; ++dot) {
          screen.set_pixel(static_cast<int>(random() % 640), static_cast<int>(random() % 480),
                           static_cast<std::uint8_t>(random() % 16));
        }
        // Halfway through, the screen is emptied after its dots are set, so this frame takes away
        // text and picture together: cells going back to blank have to be written like any other
        // change.
        if (frame == 20) {
          screen.clear();
        }
        picture.render(screen);
        int changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
          changed += before[i] == picture.cells()[i] ? 0 : 1;
        }
        // Only this frame's bytes may reach the model; leftovers from an earlier frame would raise
        // the count of written cells.
        out.clear();
        writer.draw(picture, out);
        model.apply(out);
        expect_model_shows(model, picture);
        // Equality works both ways: a lower count means a change was missed, a higher one that
        // unchanged cells were sent again.
        EXPECT_EQ(model.take_written(), changed) << "frame " << frame;
      }
    }
  }
}

TEST(TerminalWriter, WritesEveryCellAfterForgettingOrANewSize) {
  Screen screen = graphics_screen(mode_16);
  screen.set_pixel(320, 175, 4);
  CellPicture picture;
  picture.lay_out({80, 24}, mode_16, Symbols::half_blocks);
  picture.render(screen);
  CellWriter writer;
  TerminalModel first{80, 24};
  first.apply(full_draw(writer, picture));
  first.take_written();

  // The picture has not changed, so without this call the writer would send nothing and the new
  // model would keep its '#' cells.
  writer.forget();
  TerminalModel again{80, 24};
  again.apply(full_draw(writer, picture));
  expect_model_shows(again, picture);
  EXPECT_EQ(again.take_written(), 80 * 24);

  // No forget() this time: the writer has to notice the new size by itself and write all 3000
  // cells, margins included.
  picture.lay_out({100, 30}, mode_16, Symbols::half_blocks);
  picture.render(screen);
  TerminalModel resized{100, 30};
  resized.apply(full_draw(writer, picture));
  expect_model_shows(resized, picture);
  EXPECT_EQ(resized.take_written(), 100 * 30);
}

TEST(TerminalWriter, PlacesTheCursorForAnEchoInTheGivenColours) {
  Screen screen = graphics_screen(mode_18);
  CellPicture picture;
  picture.lay_out({80, 24}, mode_18, Symbols::half_blocks);
  picture.render(screen);
  CellWriter writer;
  TerminalModel model{80, 24};
  // The full drawing stays in the string for the first cursor placement, so that one follows
  // directly after a picture; the later ones are applied by themselves.
  std::string out = full_draw(writer, picture);
  // The positions count from 0 while the escape sequence counts from 1, so {23, 79} has to be sent
  // as 24 and 80. The last corner and the first column would show a slip of one either way.
  for (const host::terminal::CellPosition at :
       {host::terminal::CellPosition{0, 19}, host::terminal::CellPosition{23, 79},
        host::terminal::CellPosition{5, 0}}) {
    writer.place_cursor(at, white, black, out);
    model.apply(out);
    out.clear();
    EXPECT_EQ(model.cursor_row(), at.row);
    EXPECT_EQ(model.cursor_column(), at.column);
    EXPECT_EQ(model.foreground(), white);
    EXPECT_EQ(model.background(), black);
  }
}

// Sizes that a terminal can report though none is used so: the picture is never larger than
// the screen, one cell pixel per screen pixel at most, and what is drawn never needs more cells
// than the screen has pixels.
constexpr TerminalSize absurd_sizes[] = {{46341, 46341}, {65535, 65535}, {20000, 20000},
                                         {65535, 1},     {1, 65535},     {65535, 10},
                                         {2000, 3},      {700, 700},     {641, 481}};

TEST(TerminalHugeSizes, NeedNoMoreCellsThanTheScreenHasPixels) {
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : absurd_sizes) {
      for (const Symbols symbols : all_symbols) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << mode.number << ", " << size.columns << "x" << size.rows);
        CellPicture picture;
        picture.lay_out(size, mode, symbols);
        const Layout& layout = picture.layout();
        const host::terminal::CellArea& drawn = layout.drawn();
        // The bound comes from the mode and not from the terminal: 640 * 480 = 307200 cells at
        // most in mode 18, however large the reported size.
        EXPECT_LE(picture.cells().size(), static_cast<std::size_t>(mode.width * mode.height));
        // Both factors are widened before multiplying, since an area as large as 65535 x 65535
        // would not fit a 32-bit int.
        EXPECT_EQ(picture.cells().size(),
                  static_cast<std::size_t>(drawn.rows) * static_cast<std::size_t>(drawn.columns));
        EXPECT_GE(drawn.top, 0);
        EXPECT_GE(drawn.left, 0);
        EXPECT_LE(drawn.top + drawn.rows, size.rows);
        EXPECT_LE(drawn.left + drawn.columns, size.columns);
        EXPECT_TRUE(drawn.contains(layout.picture_top(), layout.picture_left()));
        // The far corner is the last cell inside, hence the - 1; with the near corner it shows
        // that the drawn area holds the whole picture.
        EXPECT_TRUE(drawn.contains(layout.picture_top() + layout.picture_rows() - 1,
                                   layout.picture_left() + layout.picture_columns() - 1));
        for (int row = 0; row < mode.text_rows; ++row) {
          for (int column = 0; column < mode.text_columns; ++column) {
            // Text can reach past the picture: at 65535 x 10 the picture is 27 columns wide while
            // a text row has 80, so the drawn area must take in both.
            if (const auto at = layout.text_cell(row, column)) {
              ASSERT_TRUE(drawn.contains(at->row, at->column)) << row << "," << column;
            }
          }
        }
      }
    }
  }
}

TEST(TerminalHugeSizes, ShowALoneDotAndTheTextAndClearTheRest) {
  std::mt19937 random{46341};
  for (const ScreenMode& mode : all_modes) {
    for (const TerminalSize size : absurd_sizes) {
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode.number << ", " << size.columns << "x" << size.rows);
      Screen screen = graphics_screen(mode);
      screen.put_text("Pen");
      const int x = static_cast<int>(random() % mode.width);
      // The dot goes in the lower half of the screen, away from "Pen" on the first text row.
      // Colour 2 exists in every mode and is never the text's own colour.
      const int y = mode.height / 2 + static_cast<int>(random() % (mode.height / 2));
      screen.set_pixel(x, y, 2);
      CellPicture picture;
      picture.lay_out(size, mode, Symbols::half_blocks);
      picture.render(screen);
      CellWriter writer;
      std::string out;
      writer.draw(picture, out);
      // The limit is 8388608 bytes. A terminal of 65535 x 65535 has over four thousand million
      // cells, so writing each of them would go far beyond it.
      EXPECT_LT(out.size(), std::size_t{8} << 20) << "more written than the picture is worth";
      TerminalModel model{size.columns, size.rows};
      model.apply(out);
      const Layout& layout = picture.layout();
      const host::terminal::CellArea& drawn = layout.drawn();
      // One erase blanks everything around the drawn area at once, and it is expected only when
      // the layout asks for it.
      EXPECT_EQ(model.erased(), layout.clears_around() ? 1 : 0);
      int lit = 0;
      for (int row = drawn.top; row < drawn.top + drawn.rows; ++row) {
        for (int column = drawn.left; column < drawn.left + drawn.columns; ++column) {
          ASSERT_EQ(model.at(row, column), picture.at(row, column)) << row << "," << column;
          // Letters are not passed to halves(), which would fail on them; they count as two unlit
          // halves instead.
          const auto [upper, lower] = shows_picture(picture.at(row, column))
                                          ? halves(picture.at(row, column))
                                          : std::pair<std::uint32_t, std::uint32_t>{0, 0};
          lit += (upper == screen.palette()[2]) + (lower == screen.palette()[2]);
        }
      }
      // In a terminal one cell high or wide the text covers all there is of the picture.
      if (layout.picture_rows() > 1 && layout.picture_columns() > 3) {
        EXPECT_GE(lit, 1) << "the dot vanished";
      }
      // Around the drawn area: blank, in colour 0.
      for (const auto& [row, column] : std::vector<std::pair<int, int>>{
               {0, 0}, {size.rows - 1, size.columns - 1}, {0, size.columns - 1}}) {
        if (!drawn.contains(row, column)) {
          // The model shows '#' until something is written or erased, so a blank here proves that
          // the erase took place with colour 0 as the background.
          EXPECT_EQ(model.at(row, column), (Cell{U' ', black, black})) << row << "," << column;
        }
      }
      const auto letter = layout.text_cell(0, 0);
      ASSERT_TRUE(letter.has_value());
      EXPECT_EQ(model.at(letter->row, letter->column).glyph, U'P');
    }
  }
}

TEST(TerminalText, ShowsPrintableAsciiAsItIs) {
  for (int c = 0; c < 256; ++c) {
    // Where char is signed, values from 128 up arrive as negative numbers; they too must become a
    // question mark and not some large code point.
    const char32_t shown = host::terminal::text_glyph(static_cast<char>(c));
    // The range stops before 0x7F, which is a control character although it follows the printable
    // ones.
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(shown, static_cast<char32_t>(c));
    } else {
      EXPECT_EQ(shown, U'?') << c;
    }
  }
}

}  // namespace
