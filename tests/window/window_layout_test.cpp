#include "platform/displays/window/window_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using host::window_layout::Borders;
using host::window_layout::destinations_showing;
using host::window_layout::first_window_place;
using host::window_layout::first_window_size;
using host::window_layout::Frame;
using host::window_layout::picture_frame;
using host::window_layout::Size;
using host::window_layout::source_under;
using host::window_layout::sources_shown;
using host::window_layout::Span;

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

struct FirstPlaceCase {
  const char* what;
  Frame usable;
  Borders borders;
  Frame window;
};

// The window and its frame lie inside the usable area, at the largest whole multiple that
// leaves room for the frame.
TEST(WindowLayout, FirstWindowAndItsFrameFitTheUsableArea) {
  const FirstPlaceCase cases[] = {
      {"no frame, as on a bare X server", {0, 0, 1280, 1024}, {0, 0, 0, 0}, {0, 32, 1280, 960}},
      {"a frame one pixel wide leaves no room for twice",
       {0, 0, 1280, 1024},
       {24, 1, 1, 1},
       {320, 283, 640, 480}},
      {"room for twice with the frame", {0, 0, 1920, 1080}, {30, 4, 4, 4}, {320, 73, 1280, 960}},
      {"a panel above: the area starts below it",
       {0, 40, 1920, 1040},
       {30, 4, 4, 4},
       {320, 93, 1280, 960}},
      {"a second screen to the right", {1920, 0, 1280, 1024}, {20, 2, 2, 2}, {2240, 281, 640, 480}},
      {"too small for one: at the top left, frame inside",
       {0, 0, 600, 400},
       {20, 2, 2, 2},
       {2, 20, 640, 480}},
  };
  for (const auto& c : cases) {
    const Frame got = first_window_place(c.usable, c.borders);
    EXPECT_EQ(got.x, c.window.x) << c.what;
    EXPECT_EQ(got.y, c.window.y) << c.what;
    EXPECT_EQ(got.width, c.window.width) << c.what;
    EXPECT_EQ(got.height, c.window.height) << c.what;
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

struct SourceCase {
  int destination;
  int source_length;
  int destination_length;
  int source;
};

TEST(WindowLayout, EachPixelShowsTheSourcePixelUnderItsCentre) {
  const SourceCase cases[] = {
      {0, 640, 1280, 0},      {1, 640, 1280, 0}, {2, 640, 1280, 1},
      {1279, 640, 1280, 639}, {4, 200, 960, 0},  {5, 200, 960, 1},
      {959, 200, 960, 199},  // 4.8 rows each
      {1, 350, 480, 1},       {2, 350, 480, 1},  {479, 350, 480, 349},
      {2, 320, 1024, 0},      {3, 320, 1024, 1}, {1023, 320, 1024, 319},
      {1, 640, 512, 1},       {2, 640, 512, 3},  // shrinking skips column 2
      {511, 640, 512, 639},   {0, 480, 1, 240},  // a frame of one pixel: the middle
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source_under(c.destination, c.source_length, c.destination_length), c.source)
        << c.destination << " of " << c.destination_length << " from " << c.source_length;
  }
}

// Each destination pixel stands for the source pixels it shows: stretched, the one under its
// centre; shrunk, those whose centres it holds, so that together they hold every source pixel
// once, in order, and none is dropped.
TEST(WindowLayout, SourcesShownCoverEverySourcePixelOnceInOrder) {
  const Size lengths[] = {{480, 960}, {200, 960}, {640, 640}, {640, 639}, {480, 375},
                          {640, 500}, {350, 349}, {200, 150}, {480, 1},   {2, 1}};
  for (const Size& length : lengths) {
    const int source_length = length.width;
    const int destination_length = length.height;
    int next = 0;
    for (int d = 0; d < destination_length; ++d) {
      const Span shown = sources_shown(d, source_length, destination_length);
      if (destination_length >= source_length) {
        ASSERT_EQ(shown, (Span{source_under(d, source_length, destination_length),
                               source_under(d, source_length, destination_length) + 1}));
        continue;
      }
      ASSERT_EQ(shown.first, next)
          << d << " of " << destination_length << " from " << source_length;
      ASSERT_LT(shown.first, shown.end) << "a shrunk pixel stands for at least one";
      // The pixel under its centre is among them.
      const int under = source_under(d, source_length, destination_length);
      ASSERT_TRUE(shown.first <= under && under < shown.end) << d;
      next = shown.end;
    }
    if (destination_length < source_length) {
      ASSERT_EQ(next, source_length) << "every source pixel is shown";
    }
  }
}

// The rows redrawn for a change are exactly those that show it: none missed, none extra.
TEST(WindowLayout, DestinationsShowingAreExactlyThoseWhoseSourcesMeetTheRange) {
  const Size lengths[] = {{480, 960},  {200, 960}, {350, 768}, {480, 384}, {200, 150},
                          {350, 1080}, {480, 1},   {640, 639}, {480, 375}};
  for (const Size& length : lengths) {
    const int source_length = length.width;
    const int destination_length = length.height;
    for (int first = 0; first < source_length; first += 7) {
      for (const int count : {1, 2, 5, 40}) {
        const int last = std::min(first + count - 1, source_length - 1);
        const Span got = destinations_showing(first, last, source_length, destination_length);
        ASSERT_LE(0, got.first);
        ASSERT_LT(got.first, got.end) << "a change always shows somewhere";
        ASSERT_LE(got.end, destination_length);
        for (int d = 0; d < destination_length; ++d) {
          const Span shown = sources_shown(d, source_length, destination_length);
          const bool shows = shown.first <= last && first < shown.end;
          ASSERT_EQ(shows, got.first <= d && d < got.end)
              << "row " << d << " of " << destination_length << " from " << source_length
              << ", change " << first << ".." << last;
        }
      }
    }
  }
}

}  // namespace
