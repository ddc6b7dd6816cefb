#include "platform/display_window_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using host::window_layout::first_window_size;
using host::window_layout::Frame;
using host::window_layout::picture_frame;
using host::window_layout::Size;

struct FirstSizeCase {
  Size desktop;
  Size window;
};

TEST(WindowLayout, FirstWindowIsTheLargestWholeMultipleThatFits) {
  const FirstSizeCase cases[] = {
      {{1920, 1050}, {1280, 960}},  // a panel's height short of 1080: still twice
      {{1280, 1024}, {1280, 960}},  {{1279, 1024}, {640, 480}},  // one pixel too narrow for twice
      {{2560, 1400}, {1280, 960}},                               // the height limits it
      {{3840, 2100}, {2560, 1920}}, {{640, 480}, {640, 480}},
      {{800, 400}, {640, 480}},  // smaller than one: one all the same
      {{0, 0}, {640, 480}},
  };
  for (const auto& c : cases) {
    const Size got = first_window_size(c.desktop);
    EXPECT_EQ(got.width, c.window.width) << c.desktop.width << "x" << c.desktop.height;
    EXPECT_EQ(got.height, c.window.height) << c.desktop.width << "x" << c.desktop.height;
  }
}

struct FrameCase {
  Size output;
  Frame frame;
};

TEST(WindowLayout, PictureIsFourByThreeCentredAndWholeWhereItNearlyFills) {
  const FrameCase cases[] = {
      {{640, 480}, {0, 0, 640, 480}},
      {{1280, 960}, {0, 0, 1280, 960}},
      {{1300, 1000}, {10, 20, 1280, 960}},   // a whole multiple with a narrow border
      {{1920, 1080}, {240, 0, 1440, 1080}},  // twice would leave a wide border: 4:3 fill
      {{1000, 500}, {180, 10, 640, 480}},
      {{1024, 768}, {0, 0, 1024, 768}},
      {{512, 512}, {0, 64, 512, 384}},    // smaller than 640 x 480: the largest 4:3 frame
      {{2000, 600}, {600, 0, 800, 600}},  // a wide window: pillarboxed
      {{1, 1}, {0, 0, 1, 1}},
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Frame got = picture_frame(c.output);
    EXPECT_EQ(got.x, c.frame.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(got.y, c.frame.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(got.width, c.frame.width) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(got.height, c.frame.height) << c.output.width << "x" << c.output.height;
  }
}

TEST(WindowLayout, FrameAlwaysFitsAndKeepsFourByThree) {
  for (int width = 1; width <= 2000; width += 37) {
    for (int height = 1; height <= 1500; height += 29) {
      const Frame f = picture_frame({width, height});
      ASSERT_GE(f.x, 0);
      ASSERT_GE(f.y, 0);
      ASSERT_LE(f.x + f.width, width);
      ASSERT_LE(f.y + f.height, height);
      // Within a pixel of 4:3, and touching two opposite edges or a whole multiple.
      ASSERT_LE(std::abs(f.width * 3 - f.height * 4), 4) << width << "x" << height;
      const bool fills = f.width == width || f.height == height;
      const bool whole = f.width % 640 == 0 && f.height == f.width / 4 * 3;
      ASSERT_TRUE(fills || whole) << width << "x" << height;
    }
  }
}

}  // namespace
