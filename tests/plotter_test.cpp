// The plotter on the none display: prompts, axes, the worked dots, the colour cycle and the
// key tests, observed on the screen after a chosen number of batches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/console.h"
#include "platform/services/graphics.h"
#include "platform/services/graphics_state.h"
#include "plotter/driver.h"
#include "plotter/hypotrochoid.h"
#include "tests/machine_fixture.h"

namespace {

using testing_support::MachineRun;

struct Dot {
  int x;
  int y;
};

// Runs the driver's set-up and the plotter, which returns at the key test that the run's
// scripted key ends.
void plot() {
  ASSERT_NE(set_up_graphics(), 0);
  draw_hypotrochoid();
}

std::vector<std::uint8_t> screen_after(const std::string& replies, int batches,
                                       host::Adapter adapter = host::Adapter::vga) {
  MachineRun run{replies, testing_support::with_key_after(batches, adapter)};
  plot();
  return run.pixels();
}

struct BatchDrawn {
  std::vector<std::uint8_t> pixels;
  std::uint64_t changes;  // on the screen since the run began: one per dot that lands on it
};

BatchDrawn after_batches(const std::string& replies, int batches, host::Adapter adapter) {
  MachineRun run{replies, testing_support::with_key_after(batches, adapter)};
  const std::uint64_t start = run.screen().changes();
  plot();
  return BatchDrawn{run.pixels(), run.screen().changes() - start};
}

// The colour of the pixels that batch `batch` changed, or -1 when it drew in more than one
// colour or did not draw all its twenty dots. A batch in colour 0 changes only what it draws
// over, so the count of its dots tells it from a batch that drew nothing.
int colour_of_batch(const std::string& replies, int batch, host::Adapter adapter) {
  const BatchDrawn before = after_batches(replies, batch - 1, adapter);
  const BatchDrawn after = after_batches(replies, batch, adapter);
  if (after.changes - before.changes != 20) {
    return -1;
  }
  int colour = 0;
  bool changed = false;
  for (std::size_t i = 0; i < after.pixels.size(); ++i) {
    if (before.pixels[i] != after.pixels[i]) {
      if (changed && colour != after.pixels[i]) {
        return -1;  // one batch, one colour
      }
      colour = after.pixels[i];
      changed = true;
    }
  }
  return colour;
}

TEST(Plotter, WritesBothPromptsAndReadsTheReplies) {
  MachineRun run{"3\n2\n", testing_support::with_key_after(0)};
  plot();
  host::machine().console().output().flush();
  EXPECT_EQ(run.output(), "Circle ratio (>=1: \r\nPen position (>1): ");
}

TEST(Plotter, AKeyBeforeTheFirstBatchLeavesOnlyTheAxes) {
  MachineRun run{"3\n2\n", testing_support::with_key_after(0)};
  plot();
  const host::Screen& screen = run.screen();
  int lit = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      const int colour = screen.pixel(x, y);
      const bool on_axis = x == 319 || y == 239;
      EXPECT_EQ(colour, on_axis ? 4 : 0) << x << "," << y;
      lit += colour != 0;
    }
  }
  // Both axes run the whole screen: the far ends one beyond the edge are clipped.
  EXPECT_EQ(lit, 640 + 480 - 1);
  EXPECT_EQ(pc::graphics_state().dots(), 0U);
}

struct WorkedRow {
  const char* replies;
  std::vector<Dot> first_batch;  // the first dots of batch 1, in colour 15
};

void PrintTo(const WorkedRow& c, std::ostream* os) {
  *os << "replies " << testing::PrintToString(std::string{c.replies});
}

class WorkedValues : public testing::TestWithParam<WorkedRow> {};

TEST_P(WorkedValues, FirstDotsLandWhereTheArithmeticPutsThem) {
  const WorkedRow& row = GetParam();
  MachineRun run{row.replies, testing_support::with_key_after(1)};
  plot();
  for (const Dot& dot : row.first_batch) {
    EXPECT_EQ(run.screen().pixel(dot.x, dot.y), 15) << dot.x << "," << dot.y;
  }
  EXPECT_EQ(pc::graphics_state().dots(), 20U);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WorkedValues,
    testing::Values(WorkedRow{"3\n2\n", {{440, 231}, {439, 224}, {438, 217}}},
                    WorkedRow{"2.5\n3\n", {{401, 234}, {401, 229}, {400, 224}}},
                    WorkedRow{"1.1\n1.1\n", {{340, 237}, {339, 236}, {339, 235}}}),
    [](const testing::TestParamInfo<WorkedRow>& info) {
      std::string name = "R_P_";
      for (const char c : std::string{info.param.replies}) {
        name += c == '\n' ? '_' : c == '.' ? 'p' : c;
      }
      return name;
    });

TEST(Plotter, TheTwentyFirstDotOpensTheSecondBatchInColourTwo) {
  MachineRun run{"3\n2\n", testing_support::with_key_after(2)};
  plot();
  EXPECT_EQ(run.screen().pixel(347, 123), 2);
  EXPECT_EQ(pc::graphics_state().dots(), 40U);
}

TEST(Plotter, ColoursCycleThroughFifteenAfterTheFirstBatchWithSixteenColours) {
  std::vector<int> colours;
  for (int batch = 1; batch <= 33; ++batch) {
    colours.push_back(colour_of_batch("3\n2\n", batch, host::Adapter::vga));
  }
  std::vector<int> expected{15};
  for (int i = 0; i < 32; ++i) {
    expected.push_back((i + 2) % 15);
  }
  EXPECT_EQ(colours, expected);
}

TEST(Plotter, ColoursCycleThroughThreeAfterTheFirstBatchWithFourColours) {
  std::vector<int> colours;
  for (int batch = 1; batch <= 10; ++batch) {
    colours.push_back(colour_of_batch("3\n2\n", batch, host::Adapter::cga));
  }
  EXPECT_EQ(colours, (std::vector<int>{3, 2, 0, 1, 2, 0, 1, 2, 0, 1}));
}

TEST(Plotter, WithFourColoursTheAxesShareTheHighestColour) {
  MachineRun run{"3\n2\n", testing_support::with_key_after(0, host::Adapter::cga)};
  plot();
  EXPECT_EQ(run.screen().width(), 320);
  EXPECT_EQ(run.screen().pixel(159, 10), 3);
  EXPECT_EQ(run.screen().pixel(10, 99), 3);
}

TEST(Plotter, ARatioOfOneKeepsEveryDotOnOnePixel) {
  const std::vector<std::uint8_t> axes = screen_after("1\n7\n", 0);
  MachineRun run{"1\n7\n", testing_support::with_key_after(3)};
  plot();
  const host::Screen& screen = run.screen();
  // D = 0: every dot at (cx + P, cy), on the horizontal axis, in the colour of the last batch;
  // every other pixel is as the axes left it.
  std::vector<std::uint8_t> expected = axes;
  expected[239 * 640 + 319 + 7] = 3;
  EXPECT_EQ(run.pixels(), expected);
  EXPECT_EQ(screen.pixel(319 + 7, 239), 3);
  EXPECT_EQ(pc::graphics_state().dots(), 60U);
}

}  // namespace
