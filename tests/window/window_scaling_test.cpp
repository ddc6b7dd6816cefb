#include "platform/displays/window/window_scaling.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/displays/window/window_layout.h"
#include "platform/machine/adapter.h"

namespace {

using host::Adapter;
using host::Screen;
using host::ScreenScaler;
using host::window_layout::Span;

const host::ScreenMode& mode(Adapter adapter, std::int16_t number) {
  return host::find_mode(host::describe(adapter), number)->screen;
}

std::unique_ptr<Screen> screen_in(const host::ScreenMode& mode) {
  auto screen = std::make_unique<Screen>();
  screen->set_graphics_mode(mode);
  return screen;
}

// Each colour index stands for itself, so the scaled picture says which screen pixel won.
std::array<std::uint32_t, 256> identity_colours() {
  std::array<std::uint32_t, 256> colours{};
  for (std::uint32_t i = 0; i < colours.size(); ++i) {
    colours[i] = i;
  }
  return colours;
}

struct Picture {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

template <typename Pixel = std::uint32_t>
std::vector<Pixel> draw_whole(const ScreenScaler& scaler, const Screen& screen) {
  std::vector<Pixel> pixels(static_cast<std::size_t>(scaler.width()) *
                            static_cast<std::size_t>(scaler.height()));
  scaler.draw<Pixel>(screen, identity_colours(), {0, scaler.height()}, {0, scaler.width()},
                     reinterpret_cast<std::uint8_t*>(pixels.data()),
                     static_cast<std::ptrdiff_t>(scaler.width() * sizeof(Pixel)));
  return pixels;
}

Picture scaled(const Screen& screen, int width, int height) {
  ScreenScaler scaler;
  scaler.fit(screen.width(), screen.height(), width, height);
  return Picture{width, height, draw_whole(scaler, screen)};
}

struct Shrink {
  Adapter adapter;
  std::int16_t mode;
  int width;
  int height;
};

std::string label(const Shrink& c) {
  return "mode " + std::to_string(c.mode) + " in " + std::to_string(c.width) + "x" +
         std::to_string(c.height);
}

// Frames smaller than the screen along one side or both, as a small window makes them.
constexpr Shrink shrinks[] = {
    {Adapter::vga, 18, 639, 479}, {Adapter::vga, 18, 500, 375}, {Adapter::vga, 18, 320, 240},
    {Adapter::vga, 18, 101, 77},  {Adapter::ega, 16, 500, 375}, {Adapter::ega, 14, 500, 375},
    {Adapter::cga, 4, 200, 150},  {Adapter::cga, 4, 319, 199},  {Adapter::vga, 18, 1, 1},
};

// Where the picture differs from what `expected(column, row)` says, as "column,row: got, not
// expected"; empty where it does not.
template <typename Expected>
std::string first_wrong_pixel(const std::vector<std::uint32_t>& picture, int width,
                              Expected expected) {
  const std::uint32_t* pixel = picture.data();
  const int height = static_cast<int>(picture.size()) / width;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column, ++pixel) {
      const std::uint32_t want = expected(column, row);
      if (*pixel != want) {
        return std::to_string(column) + "," + std::to_string(row) + ": " + std::to_string(*pixel) +
               ", not " + std::to_string(want);
      }
    }
  }
  return "";
}

// A one-pixel line across the screen, at any row or column, is a whole line of the picture,
// where the scaling puts that row or column, and nothing else is lit.
TEST(ScreenScaler, OnePixelLinesSurviveEveryShrink) {
  for (const Shrink& c : shrinks) {
    auto screen = screen_in(mode(c.adapter, c.mode));
    const auto axis = static_cast<std::uint32_t>(screen->mode().colours - 1);
    ScreenScaler scaler;
    scaler.fit(screen->width(), screen->height(), c.width, c.height);
    for (int y = 0; y < screen->height(); ++y) {
      screen->clear();
      for (int x = 0; x < screen->width(); ++x) {
        screen->set_pixel(x, y, static_cast<std::uint8_t>(axis));
      }
      const std::vector<std::uint32_t> got = draw_whole(scaler, *screen);
      const Span rows = scaler.rows_showing(y, y);
      // Shrunk, one picture row; stretched, one or more.
      ASSERT_GE(rows.end - rows.first, 1) << label(c) << ": screen row " << y;
      if (c.height < screen->height()) {
        ASSERT_EQ(rows.end - rows.first, 1) << label(c) << ": screen row " << y;
      }
      const std::string wrong = first_wrong_pixel(got, c.width, [&](int, int row) {
        return rows.first <= row && row < rows.end ? axis : 0u;
      });
      ASSERT_EQ(wrong, "") << label(c) << ": horizontal line at screen row " << y;
    }
    for (int x = 0; x < screen->width(); ++x) {
      screen->clear();
      for (int y = 0; y < screen->height(); ++y) {
        screen->set_pixel(x, y, static_cast<std::uint8_t>(axis));
      }
      const std::vector<std::uint32_t> got = draw_whole(scaler, *screen);
      const Span columns = scaler.columns_showing(x, x);
      ASSERT_GE(columns.end - columns.first, 1) << label(c) << ": screen column " << x;
      if (c.width < screen->width()) {
        ASSERT_EQ(columns.end - columns.first, 1) << label(c) << ": screen column " << x;
      }
      const std::string wrong = first_wrong_pixel(got, c.width, [&](int column, int) {
        return columns.first <= column && column < columns.end ? axis : 0u;
      });
      ASSERT_EQ(wrong, "") << label(c) << ": vertical line at screen column " << x;
    }
  }
}

// A single dot anywhere, in any colour, shows in its colour in the one picture pixel that
// stands for it, whatever dimmer dots lie beside it.
TEST(ScreenScaler, EveryDotShowsWhereItFalls) {
  std::mt19937 random{20240601};
  for (const Shrink& c : shrinks) {
    auto screen = screen_in(mode(c.adapter, c.mode));
    const int colours = screen->mode().colours;
    std::uniform_int_distribution<int> any_x{0, screen->width() - 1};
    std::uniform_int_distribution<int> any_y{0, screen->height() - 1};
    for (int trial = 0; trial < 200; ++trial) {
      screen->clear();
      const int x = any_x(random);
      const int y = any_y(random);
      const auto brightest = static_cast<std::uint8_t>(colours - 1);
      screen->set_pixel(x, y, brightest);
      // Dimmer neighbours do not hide it.
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const int nx = x + dx;
          const int ny = y + dy;
          if ((dx != 0 || dy != 0) && nx >= 0 && ny >= 0 && nx < screen->width() &&
              ny < screen->height()) {
            screen->set_pixel(nx, ny, 1);
          }
        }
      }
      const Picture got = scaled(*screen, c.width, c.height);
      ScreenScaler scaler;
      scaler.fit(screen->width(), screen->height(), c.width, c.height);
      const Span rows = scaler.rows_showing(y, y);
      const Span columns = scaler.columns_showing(x, x);
      ASSERT_EQ(got.at(columns.first, rows.first), brightest)
          << label(c) << ": dot at " << x << "," << y;
    }
  }
}

struct Contest {
  std::uint8_t a;
  std::uint8_t b;
  std::uint8_t winner;
};

// Two screen pixels in one picture pixel: the brighter shows, and any colour beats black.
TEST(ScreenScaler, TheMostLitPixelWins) {
  const Contest contests[] = {
      {0, 1, 1},     // dark blue beats black
      {1, 0, 1},     //   on either side
      {1, 14, 14},   // yellow beats dark blue
      {15, 14, 15},  // white beats yellow
      {7, 8, 7},     // light grey beats dark grey
      {4, 2, 2},     // green looks brighter than red
      {9, 10, 10},   // light green beats light blue
  };
  auto screen = screen_in(mode(Adapter::vga, 18));
  for (const Contest& contest : contests) {
    screen->clear();
    // Columns 0 and 1 share picture column 0 when 640 columns shrink to 320; likewise rows.
    screen->set_pixel(0, 0, contest.a);
    screen->set_pixel(1, 0, contest.b);
    screen->set_pixel(0, 3, contest.a);
    screen->set_pixel(0, 2, contest.b);
    const Picture got = scaled(*screen, 320, 240);
    EXPECT_EQ(got.at(0, 0), contest.winner) << int{contest.a} << " beside " << int{contest.b};
    EXPECT_EQ(got.at(0, 1), contest.winner) << int{contest.a} << " under " << int{contest.b};
  }
}

TEST(ScreenScaler, LitRankPutsBlackLastAndTiesNoColours) {
  const std::uint32_t colours[] = {0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55,
                                   0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (const std::uint32_t a : colours) {
    EXPECT_GT(host::lit_rank(a), host::lit_rank(0x000000)) << std::hex << a;
    for (const std::uint32_t b : colours) {
      if (a != b) {
        EXPECT_NE(host::lit_rank(a), host::lit_rank(b)) << std::hex << a << " " << b;
      }
    }
  }
  EXPECT_GT(host::lit_rank(0xFFFFFF), host::lit_rank(0xFFFF55));
  EXPECT_GT(host::lit_rank(0x55FF55), host::lit_rank(0xFF5555));
}

// Stretched, every picture pixel is the screen pixel under its centre, as nearest scaling has
// it: big windows look as they always did.
TEST(ScreenScaler, StretchingTakesThePixelUnderEachCentre) {
  struct Stretch {
    Adapter adapter;
    std::int16_t mode;
    int width;
    int height;
  };
  const Stretch stretches[] = {{Adapter::vga, 18, 640, 480},  {Adapter::vga, 18, 1280, 960},
                               {Adapter::ega, 16, 1024, 768}, {Adapter::ega, 14, 640, 480},
                               {Adapter::cga, 4, 1440, 1080}, {Adapter::cga, 4, 500, 375}};
  std::mt19937 random{7};
  for (const Stretch& c : stretches) {
    auto screen = screen_in(mode(c.adapter, c.mode));
    std::uniform_int_distribution<int> colour{0, screen->mode().colours - 1};
    for (int y = 0; y < screen->height(); ++y) {
      for (int x = 0; x < screen->width(); ++x) {
        screen->set_pixel(x, y, static_cast<std::uint8_t>(colour(random)));
      }
    }
    const Picture got = scaled(*screen, c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      const int source_y = host::window_layout::source_under(y, screen->height(), c.height);
      for (int x = 0; x < c.width; ++x) {
        const int source_x = host::window_layout::source_under(x, screen->width(), c.width);
        ASSERT_EQ(got.at(x, y), screen->pixel(source_x, source_y))
            << "mode " << c.mode << " in " << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

// Redrawing only what shows a change gives the picture a whole redraw gives, at every scale.
TEST(ScreenScaler, RedrawingTheChangedAreaMatchesAWholeRedraw) {
  struct Change {
    int x;
    int y;
    int width;
    int height;
  };
  const Change changes[] = {{0, 0, 1, 1},     {639, 479, 1, 1}, {300, 200, 1, 1},
                            {17, 33, 40, 16}, {0, 240, 640, 1}, {320, 0, 1, 480}};
  const int sizes[][2] = {{639, 479}, {500, 375}, {1280, 960}, {1000, 700}, {333, 480}};
  std::mt19937 random{99};
  std::uniform_int_distribution<int> colour{0, 15};
  auto screen = screen_in(mode(Adapter::vga, 18));
  for (const auto& size : sizes) {
    ScreenScaler scaler;
    scaler.fit(screen->width(), screen->height(), size[0], size[1]);
    for (const Change& change : changes) {
      for (int y = 0; y < screen->height(); ++y) {
        for (int x = 0; x < screen->width(); ++x) {
          // Mostly black, as the plot's screen is.
          const int pick = colour(random);
          screen->set_pixel(x, y, static_cast<std::uint8_t>(pick < 12 ? 0 : pick));
        }
      }
      std::vector<std::uint32_t> picture = draw_whole(scaler, *screen);
      for (int y = change.y; y < change.y + change.height; ++y) {
        for (int x = change.x; x < change.x + change.width; ++x) {
          screen->set_pixel(x, y, static_cast<std::uint8_t>(colour(random)));
        }
      }
      const Span rows = scaler.rows_showing(change.y, change.y + change.height - 1);
      const Span columns = scaler.columns_showing(change.x, change.x + change.width - 1);
      const auto pitch = static_cast<std::ptrdiff_t>(size[0] * sizeof(std::uint32_t));
      scaler.draw<std::uint32_t>(
          *screen, identity_colours(), rows, columns,
          reinterpret_cast<std::uint8_t*>(picture.data()) + rows.first * pitch, pitch);
      ASSERT_EQ(picture, draw_whole(scaler, *screen))
          << size[0] << "x" << size[1] << ", change at " << change.x << "," << change.y;
    }
  }
}

// The 16-bit pixels of a 16-bit window take the same colours as the 32-bit ones.
TEST(ScreenScaler, SixteenBitPixelsMatch) {
  auto screen = screen_in(mode(Adapter::vga, 18));
  std::mt19937 random{3};
  std::uniform_int_distribution<int> colour{0, 15};
  for (int y = 0; y < screen->height(); ++y) {
    for (int x = 0; x < screen->width(); ++x) {
      screen->set_pixel(x, y, static_cast<std::uint8_t>(colour(random)));
    }
  }
  for (const auto& size : {std::array{500, 375}, std::array{1280, 960}}) {
    ScreenScaler scaler;
    scaler.fit(screen->width(), screen->height(), size[0], size[1]);
    const std::vector<std::uint32_t> wide = draw_whole<std::uint32_t>(scaler, *screen);
    const std::vector<std::uint16_t> narrow = draw_whole<std::uint16_t>(scaler, *screen);
    ASSERT_EQ(std::vector<std::uint32_t>(narrow.begin(), narrow.end()), wide)
        << size[0] << "x" << size[1];
  }
}

}  // namespace
