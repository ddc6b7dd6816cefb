// The graphics services on the screen of a machine with each adapter: which modes are
// accepted, the record of each mode, colours, lines, pixels, clearing and the start-up mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/console.h"
#include "platform/services/graphics.h"
#include "tests/case_name.h"
#include "tests/machine_fixture.h"

namespace {

using host::Adapter;
using testing_support::MachineRun;
using testing_support::with_adapter;

using Point = std::pair<int, int>;
using Points = std::set<Point>;

// An adapter by the name its row gives it.
std::string adapter_name(Adapter adapter) {
  // Copied into a std::string so that the test name generators below can join more text to it with
  // +.
  return std::string{host::describe(adapter).name};
}

}  // namespace

namespace host {
// A failure shows an adapter by its name, not its bytes.
static void PrintTo(Adapter adapter, std::ostream* os) {
  *os << adapter_name(adapter);
}
}  // namespace host

namespace {

// The modes each adapter accepts.
std::vector<std::int16_t> accepted_modes(Adapter adapter) {
  // With no default label, a compiler that checks switches can report an enumerator added to
  // Adapter and left out here. ega64 takes the same modes as ega; what differs is mode 16, which
  // has 4 colours there instead of 16, as the VideoConfig table states.
  switch (adapter) {
    case Adapter::vga:
      return {18, 16, 14, 4};
    case Adapter::ega:
    case Adapter::ega64:
      return {16, 14, 4};
    case Adapter::cga:
      return {4};
    case Adapter::none:
      return {};
  }
  // Reached by a value that is no enumerator, which then counts as an adapter accepting nothing.
  return {};
}

// Decides which half of AdapterAndMode applies. A mode missing from accepted_modes is expected to
// be refused, so a newly supported mode has to be entered there first.
bool accepts(Adapter adapter, std::int16_t mode) {
  const std::vector<std::int16_t> modes = accepted_modes(adapter);
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The current colour, left as it was.
std::int16_t current_colour() {
  // _setcolor hands back the colour it replaces, so reading the colour means setting one. With
  // colour 2 selected, the first call returns 2 and leaves 0, and the second puts 2 back.
  const std::int16_t colour = pc::_setcolor(0);
  pc::_setcolor(colour);
  return colour;
}

// The same exchange as in current_colour: _moveto returns the position it leaves, so the first
// call reads it and the second restores it. This suits checks in the middle of a test because
// moving draws nothing, which the MoveTo test verifies.
pc::xycoord current_position() {
  const pc::xycoord position = pc::_moveto(0, 0);
  pc::_moveto(position.xcoord, position.ycoord);
  return position;
}

// A pixel drawn in colour 0 looks the same here as one not drawn, so tests that use this draw in
// another colour or expect a gap. The result is a set, so comparisons ignore the order and the
// number of times pixels were drawn.
Points lit_pixels(const host::Screen& screen) {
  Points lit;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (screen.pixel(x, y) != 0) {
        lit.insert({x, y});
      }
    }
  }
  return lit;
}

// Lists the points in the set's order, by x and then by y, so {3,4} and {2,9} come out as "(2,9)
// (3,4) ". An empty set gives an empty text.
std::string describe(const Points& points) {
  std::string text;
  for (const auto& [x, y] : points) {
    // Appended piece by piece: GCC 12 misreads a chain of + on strings as an overlap.
    text += '(';
    text += std::to_string(x);
    text += ',';
    text += std::to_string(y);
    text += ") ";
  }
  return text;
}

// --- which modes each adapter accepts, and the state a mode starts in ---

const std::vector<Adapter> all_adapters = [] {
  // Taken from the host's own table, so a new adapter row is tested against every mode number
  // without a change here. Until accepted_modes knows it, the tests expect it to refuse them all.
  // This runs during static initialisation, so host::adapters() has to work by then.
  std::vector<Adapter> adapters;
  for (const host::AdapterDescription& row : host::adapters()) {
    adapters.push_back(row.adapter);
  }
  return adapters;
}();
// The first four are accepted by at least one adapter, the rest by none, with the ends of the
// 16-bit range among them. Each number may stand here once: it becomes part of a test name, and
// gtest stops on a repeated name.
const std::vector<std::int16_t> mode_numbers{18, 16, 14, 4,  0,  1,   2,  3,     5,     6,
                                             7,  13, 15, 17, 19, 100, -2, 32767, -32768};

// Holds no machine of its own. Each test body starts one, since the adapter is known only from the
// parameter.
class AdapterAndMode : public testing::TestWithParam<std::tuple<Adapter, std::int16_t>> {};

TEST_P(AdapterAndMode, AcceptsExactlyTheAdaptersModesAndRefusesChangingNothing) {
  const auto [adapter, mode] = GetParam();
  // Has to come before the pc:: calls, which work on the machine it starts, and has to stay alive
  // to the end of the test, because its destructor closes the standard streams.
  MachineRun run{"", with_adapter(adapter)};
  const host::Screen& screen = run.screen();
  // Leave a picture, text, a colour and a position behind in the mode first set, if any.
  if (adapter != Adapter::none) {
    // Mode 4 is the one mode that every adapter except none accepts, so the same preparation
    // serves them all.
    ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
    pc::_setcolor(2);
    pc::_moveto(10, 20);
    pc::_lineto(40, 20);
    pc::printf("ab");
    host::machine()
        .console()
        .output()
        .flush();  // buffered text reaches the screen when written out
    // Colour 1 and position (5, 6) differ from the colour and end of the line just drawn, and
    // colour 1 also differs from 3, the colour mode 4 starts with. A refused call that reset
    // either of them would therefore be noticed.
    pc::_setcolor(1);
    pc::_moveto(5, 6);
  }
  const bool was_graphics = screen.graphics();
  const std::int16_t was_mode = screen.mode().number;
  const std::vector<std::uint8_t> was_pixels = run.pixels();
  const int was_row = screen.cursor_row();
  const int was_column = screen.cursor_column();
  // Everything is recorded before the call under test. The position needs no record, as it is
  // known to be (5, 6) wherever a mode was set.
  const std::int16_t was_colour = current_colour();

  const std::int16_t result = pc::_setvideomode(mode);

  // When mode is 4 this sets the mode already in force, and the picture, cursor and colour must
  // still start afresh.
  if (accepts(adapter, mode)) {
    EXPECT_NE(result, 0);
    ASSERT_TRUE(screen.graphics());
    EXPECT_EQ(screen.mode().number, mode);
    // ASSERT ends the test at the first lit pixel; EXPECT could report up to 307,200 failures in
    // mode 18.
    for (const std::uint8_t pixel : run.pixels()) {
      ASSERT_EQ(pixel, 0);
    }
    EXPECT_EQ(screen.cursor_row(), 0);
    EXPECT_EQ(screen.cursor_column(), 0);
    pc::videoconfig config{};
    pc::_getvideoconfig(&config);
    // The value returned is the colour the mode started with, its highest: 15 with 16 colours, 3
    // with 4.
    EXPECT_EQ(pc::_setcolor(0), config.numcolors - 1);
    EXPECT_EQ(screen.palette()[0], 0x000000u);
    // The highest colour is white in each mode, so its palette entry moves with the number of
    // colours: entry 15 in mode 18, entry 3 in mode 4.
    EXPECT_EQ(screen.palette()[config.numcolors - 1], 0xFFFFFFu);
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(screen.graphics(), was_graphics);
    EXPECT_EQ(screen.mode().number, was_mode);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the contents
    // of two pixel vectors.
    EXPECT_TRUE(run.pixels() == was_pixels) << "the picture changed";
    EXPECT_EQ(screen.cursor_row(), was_row);
    EXPECT_EQ(screen.cursor_column(), was_column);
    EXPECT_EQ(current_colour(), was_colour);
    // For Adapter::none the preparation was skipped, so there is no (5, 6) to find again.
    if (was_graphics) {
      const pc::xycoord position = current_position();
      EXPECT_EQ(position.xcoord, 5);
      EXPECT_EQ(position.ycoord, 6);
    }
  }
}

// Combine pairs each adapter with each of the 19 mode numbers.
INSTANTIATE_TEST_SUITE_P(Table, AdapterAndMode,
                         testing::Combine(testing::ValuesIn(all_adapters),
                                          testing::ValuesIn(mode_numbers)),
                         [](const testing::TestParamInfo<std::tuple<Adapter, std::int16_t>>& info) {
                           // gtest names take letters, digits and underscores, so a minus sign is
                           // spelt out: -2 becomes "_modeMinus2". Widening to int first lets
                           // -32768 be negated to 32768, which 16 bits cannot hold.
                           const int mode = std::get<1>(info.param);
                           return adapter_name(std::get<0>(info.param)) + "_mode" +
                                  (mode < 0 ? "Minus" + std::to_string(-mode)
                                            : std::to_string(mode));
                         });

// --- the record of each mode ---

struct ModeRecord {
  // One expected row per adapter and mode. The adapter is part of the key because the same mode
  // can differ between adapters: mode 16 has 16 colours on ega and 4 on ega64.
  Adapter adapter;
  std::int16_t mode;
  std::int16_t width;
  std::int16_t height;
  // Text is counted in character cells. In mode 18, 640 / 80 gives cells 8 pixels wide and 480 /
  // 30 gives 16 high; in mode 4, 320 / 40 and 200 / 25 give 8 by 8.
  std::int16_t text_columns;
  std::int16_t text_rows;
  std::int16_t colours;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ModeRecord.
void PrintTo(const ModeRecord& c, std::ostream* os) {
  *os << adapter_name(c.adapter) << " mode " << c.mode;
}

// The plain TEST further down shares this name without using this class. The parameterised tests
// are reported as Table/VideoConfig, so the two groups stay apart.
class VideoConfig : public testing::TestWithParam<ModeRecord> {};

TEST_P(VideoConfig, FitsTheMode) {
  const ModeRecord& expected = GetParam();
  MachineRun run{"", with_adapter(expected.adapter)};
  ASSERT_NE(pc::_setvideomode(expected.mode), 0);
  pc::videoconfig config{};
  // The call must return the very pointer it was given.
  EXPECT_EQ(pc::_getvideoconfig(&config), &config);
  EXPECT_EQ(config.numxpixels, expected.width);
  EXPECT_EQ(config.numypixels, expected.height);
  EXPECT_EQ(config.numtextcols, expected.text_columns);
  EXPECT_EQ(config.numtextrows, expected.text_rows);
  EXPECT_EQ(config.numcolors, expected.colours);
  // Ties two fields of the record together: 4 bits go with 16 colours, 2 bits with 4.
  EXPECT_EQ(1 << config.bitsperpixel, config.numcolors);
  EXPECT_EQ(config.mode, expected.mode);
  EXPECT_GE(config.numvideopages, 1);
  // Every page fits in the adapter's memory.
  const long page_bytes =
      static_cast<long>(config.numxpixels) * config.numypixels * config.bitsperpixel / 8;
  // memory counts units of 1024 bytes. On ega64, mode 16 needs 640 * 350 * 2 / 8 = 56,000 bytes,
  // within 65,536; with 4 bits a pixel it would need 112,000, which is why that row has 4 colours.
  EXPECT_LE(config.numvideopages * page_bytes, config.memory * 1024L);
  // The screen agrees with the record.
  EXPECT_EQ(run.screen().width(), expected.width);
  EXPECT_EQ(run.screen().height(), expected.height);
  EXPECT_EQ(run.screen().mode().colours, expected.colours);

  // ega64 reports the same adapter and monitor as ega, so a program can tell them apart by the
  // memory checked below and by the colours of mode 16.
  switch (expected.adapter) {
    case Adapter::vga:
      EXPECT_EQ(config.adapter, pc::_VGA);
      EXPECT_EQ(config.monitor, pc::_ANALOGCOLOR);
      break;
    case Adapter::ega:
    case Adapter::ega64:
      EXPECT_EQ(config.adapter, pc::_EGA);
      EXPECT_EQ(config.monitor, pc::_ENHCOLOR);
      break;
    case Adapter::cga:
      EXPECT_EQ(config.adapter, pc::_CGA);
      EXPECT_EQ(config.monitor, pc::_COLOR);
      break;
    // The table has no row for none, and the ASSERT on _setvideomode would stop such a row
    // earlier. The case keeps the switch complete.
    case Adapter::none:
      ADD_FAILURE() << "no mode to describe";
  }
  if (expected.adapter == Adapter::ega64) {
    EXPECT_EQ(config.memory, 64);
  }
}

// The 11 rows match the pairs listed in accepted_modes, but nothing links the two: a mode added
// there needs its row here as well.
INSTANTIATE_TEST_SUITE_P(Table, VideoConfig,
                         testing::Values(ModeRecord{Adapter::vga, 18, 640, 480, 80, 30, 16},
                                         ModeRecord{Adapter::vga, 16, 640, 350, 80, 25, 16},
                                         ModeRecord{Adapter::vga, 14, 640, 200, 80, 25, 16},
                                         ModeRecord{Adapter::vga, 4, 320, 200, 40, 25, 4},
                                         ModeRecord{Adapter::ega, 16, 640, 350, 80, 25, 16},
                                         ModeRecord{Adapter::ega, 14, 640, 200, 80, 25, 16},
                                         ModeRecord{Adapter::ega, 4, 320, 200, 40, 25, 4},
                                         ModeRecord{Adapter::ega64, 16, 640, 350, 80, 25, 4},
                                         ModeRecord{Adapter::ega64, 14, 640, 200, 80, 25, 16},
                                         ModeRecord{Adapter::ega64, 4, 320, 200, 40, 25, 4},
                                         ModeRecord{Adapter::cga, 4, 320, 200, 40, 25, 4}),
                         [](const testing::TestParamInfo<ModeRecord>& info) {
                           return std::string{adapter_name(info.param.adapter)} + "_mode" +
                                  std::to_string(info.param.mode);
                         });

// FitsTheMode compares with the pc:: constants and would still pass if two of those were equal.
// This test shows that they differ. ega64 is left out because it shares the values of ega.
TEST(VideoConfig, AdaptersOfEachClassReportDifferentClasses) {
  std::set<std::int16_t> adapter_classes;
  std::set<std::int16_t> monitor_classes;
  for (const Adapter adapter : {Adapter::vga, Adapter::ega, Adapter::cga}) {
    MachineRun run{"", with_adapter(adapter)};
    ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
    pc::videoconfig config{};
    pc::_getvideoconfig(&config);
    adapter_classes.insert(config.adapter);
    monitor_classes.insert(config.monitor);
  }
  // A set drops repeats, so a size of 3 means three different values.
  EXPECT_EQ(adapter_classes.size(), 3u);
  EXPECT_EQ(monitor_classes.size(), 3u);
}

// --- colours ---

struct ColourCase {
  Adapter adapter;
  std::int16_t mode;
  // What is passed to _setcolor; it may lie outside the mode's colours, below zero included.
  std::int16_t requested;
  // The colour that should result. It must be at least 1, since the test first selects the colour
  // one below it.
  std::int16_t selected;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << adapter_name(c.adapter) << " mode " << c.mode << ", colour " << c.requested;
}

class SetColor : public testing::TestWithParam<ColourCase> {};

TEST_P(SetColor, ClampsToTheHighestAndReturnsThePrevious) {
  const ColourCase& c = GetParam();
  MachineRun run{"", with_adapter(c.adapter)};
  ASSERT_NE(pc::_setvideomode(c.mode), 0);
  ASSERT_GE(c.selected, 1);
  // Starting one below the expected result makes the old and new colours differ. For a request of
  // 16 in mode 18, 14 is set first, the request returns 14, and the next call returns 15.
  pc::_setcolor(static_cast<std::int16_t>(c.selected - 1));
  EXPECT_EQ(pc::_setcolor(c.requested), c.selected - 1);
  // Reading the result leaves colour 1 selected, so the request is repeated before the pixel is
  // drawn.
  EXPECT_EQ(pc::_setcolor(1), c.selected);
  // What it draws with.
  pc::_setcolor(c.requested);
  pc::_setpixel(3, 3);
  EXPECT_EQ(run.screen().pixel(3, 3), c.selected);
}

// The limit follows the mode as well as the adapter: on ega64, 15 becomes 3 in mode 16 but stays
// 15 in mode 14. Negative requests give the highest colour too.
INSTANTIATE_TEST_SUITE_P(
    Table, SetColor,
    testing::Values(ColourCase{Adapter::vga, 18, 1, 1}, ColourCase{Adapter::vga, 18, 9, 9},
                    ColourCase{Adapter::vga, 18, 15, 15}, ColourCase{Adapter::vga, 18, 16, 15},
                    ColourCase{Adapter::vga, 18, 100, 15}, ColourCase{Adapter::vga, 18, 32767, 15},
                    ColourCase{Adapter::vga, 18, -1, 15}, ColourCase{Adapter::vga, 18, -32768, 15},
                    ColourCase{Adapter::vga, 4, 3, 3}, ColourCase{Adapter::vga, 4, 4, 3},
                    ColourCase{Adapter::vga, 4, 5, 3}, ColourCase{Adapter::vga, 4, -1, 3},
                    ColourCase{Adapter::cga, 4, 2, 2}, ColourCase{Adapter::cga, 4, 4, 3},
                    ColourCase{Adapter::ega64, 16, 4, 3}, ColourCase{Adapter::ega64, 16, 15, 3},
                    ColourCase{Adapter::ega64, 14, 15, 15}),
    [](const testing::TestParamInfo<ColourCase>& info) {
      return std::string{adapter_name(info.param.adapter)} + "_mode" +
             std::to_string(info.param.mode) + "_colour" +
             testing_support::number_name(info.param.requested);
    });

// Colour 0 cannot be a row of the table, which needs a result of at least 1. Here the second call
// returning 0 proves that 0 was really selected and not replaced by the highest.
TEST(SetColor, ZeroIsAColourOfItsOwn) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_VRES16COLOR), 0);
  EXPECT_EQ(pc::_setcolor(0), 15);
  EXPECT_EQ(pc::_setcolor(7), 0);
}

// --- positions and lines ---

TEST(MoveTo, ReturnsThePreviousPositionAndDrawsNothing) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_VRES16COLOR), 0);
  // Counted as well as looked at, because lit_pixels alone would miss something drawn in colour 0.
  const std::uint64_t changes = run.screen().changes();
  pc::_moveto(12, 34);
  // Positions off the screen and at the ends of the 16-bit range must come back exactly as given,
  // not clamped.
  const std::vector<Point> positions{{-5, 1000}, {639, 479}, {-32768, 32767}, {0, 0}};
  Point previous{12, 34};
  for (const Point& next : positions) {
    const pc::xycoord returned =
        pc::_moveto(static_cast<std::int16_t>(next.first), static_cast<std::int16_t>(next.second));
    EXPECT_EQ(returned.xcoord, previous.first);
    EXPECT_EQ(returned.ycoord, previous.second);
    previous = next;
  }
  EXPECT_EQ(run.screen().changes(), changes);
  EXPECT_TRUE(lit_pixels(run.screen()).empty());
}

// The pixels of a run along a row, or along a column.
Points row_run(int x0, int x1, int y) {
  // Both ends are included, and x0 must not exceed x1, or the set is empty. Leftward lines are
  // therefore written from their left end.
  Points points;
  for (int x = x0; x <= x1; ++x) {
    points.insert({x, y});
  }
  return points;
}

Points column_run(int x, int y0, int y1) {
  Points points;
  for (int y = y0; y <= y1; ++y) {
    points.insert({x, y});
  }
  return points;
}

struct LineCase {
  // Becomes the gtest name of the case, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Adapter adapter;
  std::int16_t mode;
  Point from;
  Point to;
  // The pixels on the screen only; empty when the line misses it.
  Points expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name << ": " << adapter_name(c.adapter) << " mode " << c.mode << " from ("
      << c.from.first << ", " << c.from.second << ") to (" << c.to.first << ", " << c.to.second
      << ")";
}

class LineTo : public testing::TestWithParam<LineCase> {};

TEST_P(LineTo, DrawsTheOnScreenPixelsOfTheLineAndEndsThere) {
  const LineCase& line = GetParam();
  MachineRun run{"", with_adapter(line.adapter)};
  ASSERT_NE(pc::_setvideomode(line.mode), 0);
  pc::_setcolor(2);
  pc::_moveto(static_cast<std::int16_t>(line.from.first),
              static_cast<std::int16_t>(line.from.second));
  // Success is expected even when no part of the line is on the screen, as in missing_the_screen.
  EXPECT_NE(pc::_lineto(static_cast<std::int16_t>(line.to.first),
                        static_cast<std::int16_t>(line.to.second)),
            0);
  const Points lit = lit_pixels(run.screen());
  EXPECT_EQ(lit, line.expected) << "drawn: " << describe(lit);
  // The comparison above covers places, not colours, so each lit pixel is also checked for the
  // colour selected.
  for (const auto& [x, y] : lit) {
    EXPECT_EQ(run.screen().pixel(x, y), 2) << x << "," << y;
  }
  // The position is the end as requested, even where clipping stopped the drawing earlier.
  const pc::xycoord end = current_position();
  EXPECT_EQ(end.xcoord, line.to.first);
  EXPECT_EQ(end.ycoord, line.to.second);
}

// Each row takes the nearest x. From (0, 0) to (1, 3), x is y / 3, that is 0, 0.33, 0.67 and 1,
// rounded to 0, 0, 1, 1. None of these three slopes falls halfway between pixels, so the same set
// serves a line drawn from either end.
const Points steep_line{{0, 0}, {0, 1}, {1, 2}, {1, 3}};
const Points shallow_line{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
const Points steep_leftward{{3, 0}, {3, 1}, {2, 2}, {2, 3}, {1, 4}, {1, 5}};

// Gives length + 1 points with x rising; step_y is 1 for down and -1 for up. The line from (4, 1)
// to (1, 4) is thus written from its left end: (1,4), (2,3), (3,2), (4,1).
Points diagonal(int x0, int y0, int length, int step_y) {
  Points points;
  for (int i = 0; i <= length; ++i) {
    points.insert({x0 + i, y0 + step_y * i});
  }
  return points;
}

// The clipped cases follow from the line's equation. From (-10, 20) to (30, -20), x + y is 10, so
// the visible part runs from (0, 10) to (10, 0). From (-20, 10) to (20, -30), x + y is -10, so no
// point has both coordinates on the screen. far_outside spans 65,535 columns, more than a signed
// 16-bit difference can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, LineTo,
    testing::Values(
        LineCase{"point", Adapter::vga, 18, {7, 9}, {7, 9}, {{7, 9}}},
        LineCase{"rightward", Adapter::vga, 18, {2, 3}, {6, 3}, row_run(2, 6, 3)},
        LineCase{"leftward", Adapter::vga, 18, {6, 3}, {2, 3}, row_run(2, 6, 3)},
        LineCase{"downward", Adapter::vga, 18, {4, 1}, {4, 5}, column_run(4, 1, 5)},
        LineCase{"upward", Adapter::vga, 18, {4, 5}, {4, 1}, column_run(4, 1, 5)},
        LineCase{"diagonal", Adapter::vga, 18, {1, 1}, {4, 4}, diagonal(1, 1, 3, 1)},
        LineCase{"antidiagonal", Adapter::vga, 18, {4, 1}, {1, 4}, diagonal(1, 4, 3, -1)},
        LineCase{"steep", Adapter::vga, 18, {0, 0}, {1, 3}, steep_line},
        LineCase{"steep_reversed", Adapter::vga, 18, {1, 3}, {0, 0}, steep_line},
        LineCase{"shallow", Adapter::vga, 18, {0, 0}, {5, 2}, shallow_line},
        LineCase{"shallow_reversed", Adapter::vga, 18, {5, 2}, {0, 0}, shallow_line},
        LineCase{"steep_leftward", Adapter::vga, 18, {3, 0}, {1, 5}, steep_leftward},
        LineCase{"clipped_both_ends", Adapter::vga, 18, {-10, 5}, {700, 5}, row_run(0, 639, 5)},
        LineCase{"through_the_corner", Adapter::vga, 18, {-5, -5}, {10, 10}, diagonal(0, 0, 10, 1)},
        LineCase{
            "off_to_off_through", Adapter::vga, 18, {-10, 20}, {30, -20}, diagonal(0, 10, 10, -1)},
        LineCase{"missing_the_screen", Adapter::vga, 18, {-20, 10}, {20, -30}, {}},
        LineCase{
            "far_outside", Adapter::vga, 18, {-32768, 100}, {32767, 100}, row_run(0, 639, 100)},
        LineCase{"to_the_width", Adapter::vga, 4, {300, 50}, {320, 50}, row_run(300, 319, 50)},
        LineCase{"to_the_height", Adapter::vga, 4, {5, 190}, {5, 200}, column_run(5, 190, 199)},
        LineCase{"to_the_bottom_right",
                 Adapter::vga,
                 18,
                 {630, 470},
                 {640, 480},
                 diagonal(630, 470, 9, 1)},
        LineCase{
            "along_the_last_row", Adapter::cga, 4, {-1, 199}, {320, 199}, row_run(0, 319, 199)}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string{info.param.name}; });

TEST(LineTo, DrawsOverWhateverThePixelsHeld) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_VRES16COLOR), 0);
  pc::_setcolor(5);
  pc::_moveto(0, 10);
  pc::_lineto(20, 10);
  pc::_setcolor(0);
  pc::_moveto(5, 10);
  pc::_lineto(8, 10);
  // Drawing in colour 0 erases, so columns 5 to 8 are missing from the line of 0 to 20.
  EXPECT_EQ(lit_pixels(run.screen()), [] {
    Points p = row_run(0, 4, 10);
    p.merge(row_run(9, 20, 10));
    return p;
  }());
}

TEST(LineTo, ALineStartsWhereTheLastOneEnded) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
  pc::_moveto(10, 10);
  pc::_lineto(14, 10);
  pc::_lineto(14, 13);
  Points expected = row_run(10, 14, 10);
  // The corner (14, 10) is in both runs; merge keeps one copy of it.
  expected.merge(column_run(14, 10, 13));
  EXPECT_EQ(lit_pixels(run.screen()), expected);
  const pc::xycoord end = current_position();
  EXPECT_EQ(end.xcoord, 14);
  EXPECT_EQ(end.ycoord, 13);
}

// The unclamped end matters for the next line, whose slope depends on where it starts.
TEST(LineTo, AnOffScreenEndStillBecomesTheCurrentPosition) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
  pc::_moveto(0, 0);
  pc::_lineto(-30, 5000);
  const pc::xycoord end = current_position();
  EXPECT_EQ(end.xcoord, -30);
  EXPECT_EQ(end.ycoord, 5000);
}

// --- pixels ---

TEST(SetPixel, ReturnsThePreviousColourOnScreen) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_VRES16COLOR), 0);
  pc::_setcolor(5);
  EXPECT_EQ(pc::_setpixel(3, 4), 0);
  EXPECT_EQ(run.screen().pixel(3, 4), 5);
  pc::_setcolor(2);
  EXPECT_EQ(pc::_setpixel(3, 4), 5);
  EXPECT_EQ(run.screen().pixel(3, 4), 2);
  // The last column and row still belong to the screen. The second call returning 2 shows that the
  // first one drew there.
  EXPECT_EQ(pc::_setpixel(639, 479), 0);
  EXPECT_EQ(pc::_setpixel(639, 479), 2);
  // The outer brackets stop the macro from splitting the braced list at its commas.
  EXPECT_EQ(lit_pixels(run.screen()), (Points{{3, 4}, {639, 479}}));
}

struct OffScreenCase {
  std::int16_t mode;
  std::int16_t x;
  std::int16_t y;
};

void PrintTo(const OffScreenCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " at (" << c.x << ", " << c.y << ")";
}

class SetPixelOffScreen : public testing::TestWithParam<OffScreenCase> {};

TEST_P(SetPixelOffScreen, ReturnsMinusOneAndDrawsNothing) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(GetParam().mode), 0);
  pc::_setcolor(1);
  pc::_setpixel(0, 0);  // something to keep
  const std::vector<std::uint8_t> before = run.pixels();
  // -1 cannot be mistaken for an earlier colour, since those start at 0.
  EXPECT_EQ(pc::_setpixel(GetParam().x, GetParam().y), -1);
  EXPECT_TRUE(run.pixels() == before) << "the picture changed";
}

// Most rows lie just past an edge. An x not checked against the width could land on the next row:
// in mode 4, (320, 0) would have the same offset as (0, 1).
INSTANTIATE_TEST_SUITE_P(Table, SetPixelOffScreen,
                         testing::Values(OffScreenCase{18, -1, 0}, OffScreenCase{18, 0, -1},
                                         OffScreenCase{18, 640, 0}, OffScreenCase{18, 0, 480},
                                         OffScreenCase{18, 640, 480},
                                         OffScreenCase{18, -32768, 32767}, OffScreenCase{4, 320, 0},
                                         OffScreenCase{4, 0, 200}, OffScreenCase{4, 320, 199},
                                         OffScreenCase{4, -1, -1}, OffScreenCase{16, 0, 350},
                                         OffScreenCase{14, 0, 200}),
                         [](const testing::TestParamInfo<OffScreenCase>& info) {
                           return "mode" + std::to_string(info.param.mode) + "_x" +
                                  testing_support::number_name(info.param.x) + "_y" +
                                  testing_support::number_name(info.param.y);
                         });

// --- clearing and the start-up mode ---

TEST(ClearScreen, FillsWithZeroAndHomesTheCursorKeepingColourAndPosition) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_ERESCOLOR), 0);
  pc::_setcolor(6);
  pc::_moveto(0, 0);
  pc::_lineto(100, 100);
  pc::printf("some text\n more");
  // The text must be on the screen before the clear, or there would be nothing for the clear to
  // remove and the cursor would not have moved.
  host::machine().console().output().flush();
  pc::_setcolor(3);
  pc::_moveto(7, 8);
  // The newline in the text moves the cursor down; without this check, finding it at row 0 later
  // would prove nothing.
  ASSERT_NE(run.screen().cursor_row(), 0);

  pc::_clearscreen(pc::_GCLEARSCREEN);

  EXPECT_TRUE(lit_pixels(run.screen()).empty());
  EXPECT_EQ(run.screen().text_at(0, 0), 0);
  EXPECT_EQ(run.screen().cursor_row(), 0);
  EXPECT_EQ(run.screen().cursor_column(), 0);
  // Setting a mode resets the colour to the highest, 15 here; clearing must leave the chosen 3.
  EXPECT_EQ(current_colour(), 3);
  const pc::xycoord position = current_position();
  EXPECT_EQ(position.xcoord, 7);
  EXPECT_EQ(position.ycoord, 8);
  EXPECT_EQ(run.screen().mode().number, pc::_ERESCOLOR);
}

TEST(DefaultMode, LeavesNoGraphicsMode) {
  MachineRun run{""};
  ASSERT_NE(pc::_setvideomode(pc::_VRES16COLOR), 0);
  pc::_setpixel(1, 1);
  EXPECT_NE(pc::_setvideomode(pc::_DEFAULTMODE), 0);
  EXPECT_FALSE(run.screen().graphics());
  pc::videoconfig config{};
  pc::_getvideoconfig(&config);
  for (const std::int16_t graphics_mode : {18, 16, 14, 4}) {
    EXPECT_NE(config.mode, graphics_mode);
  }
  // This pixel was lit a moment ago, so -1 shows that the old picture can no longer be reached.
  EXPECT_EQ(pc::_setpixel(1, 1), -1);
  EXPECT_EQ(pc::_setpixel(0, 0), -1);
}

TEST(DefaultMode, CanBeLeftForAGraphicsModeAgain) {
  MachineRun run{"", with_adapter(Adapter::cga)};
  ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
  ASSERT_NE(pc::_setvideomode(pc::_DEFAULTMODE), 0);
  ASSERT_NE(pc::_setvideomode(pc::_MRES4COLOR), 0);
  EXPECT_TRUE(run.screen().graphics());
  // The mode starts afresh on return: the highest of its 4 colours is selected, and the last pixel
  // on the screen can be drawn and held 0.
  EXPECT_EQ(current_colour(), 3);
  EXPECT_EQ(pc::_setpixel(319, 199), 0);
}

}  // namespace
