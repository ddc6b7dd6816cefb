// The icon maker on small made-up screenshots: a one-pixel curve stays visible at every size,
// the axes are taken out, the crop follows the curve, the background is transparent and the
// colours are the curve's; bad input fails without leaving an icon. Then the build's own icons.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. run_icon_maker hands it to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The midpoint of an even width falls between two columns; the axis takes the left one, 319, and
// kAxisY likewise the upper row, 239.
constexpr int kAxisX = kWidth / 2 - 1;
constexpr int kAxisY = kHeight / 2 - 1;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xAA0000;  // the axes' colour
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGreen = 0x55FF55;
// In ascending order: AWideCurveIsCentredInASquare takes the last icon as the largest.
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

struct Screenshot {
  // Row by row from the top, each pixel as 0xRRGGBB.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, kBlack);

  void set(int x, int y, std::uint32_t colour) {
    // Points outside the picture are dropped, so shapes may run over its edge.
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
      pixels[static_cast<std::size_t>(y) * kWidth + x] = colour;
    }
  }
  // Tests call this before drawing a curve, so that the curve covers the axes where they cross.
  void draw_axes() {
    for (int x = 0; x < kWidth; ++x) {
      set(x, kAxisY, kRed);
    }
    for (int y = 0; y < kHeight; ++y) {
      set(kAxisX, y, kRed);
    }
  }
  // A one-pixel ring: the right half (x > centre) in `right`, the rest in `left`.
  void draw_ring(double cx, double cy, double radius, std::uint32_t left, std::uint32_t right) {
    // Each step moves a quarter of a pixel along the circle, so rounding leaves no gap; a radius
    // of 100 takes about 2,500 steps.
    for (double angle = 0; angle < 2 * std::numbers::pi; angle += 0.25 / radius) {
      set(static_cast<int>(std::lround(cx + radius * std::cos(angle))),
          static_cast<int>(std::lround(cy + radius * std::sin(angle))),
          std::cos(angle) > 0 ? right : left);
    }
  }
  // A disc of dots in alternating colours, as a dense curve leaves it.
  void draw_disc(double cx, double cy, double radius) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (std::hypot(x - cx, y - cy) <= radius) {
          set(x, y, (x + y) % 2 == 0 ? kWhite : kGreen);
        }
      }
    }
  }
  void save(const fs::path& path) const {
    std::vector<png_byte> rgb;
    for (const std::uint32_t pixel : pixels) {
      // Each cast keeps the low 8 bits, so 0x55FF55 becomes 55, FF, 55 in the red, green, blue
      // order of PNG_FORMAT_RGB.
      rgb.push_back(static_cast<png_byte>(pixel >> 16));
      rgb.push_back(static_cast<png_byte>(pixel >> 8));
      rgb.push_back(static_cast<png_byte>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding. ASSERT needs a
    // function returning void, and it leaves only save, not the calling test.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
        << image.message;
  }
};

struct Rgba {
  // Alpha 0 is fully transparent, which gives strongest_near its starting value.
  int red = 0, green = 0, blue = 0, alpha = 0;
};

struct Icon {
  int width = 0;
  int height = 0;
  // Tells whether the file itself had alpha; bytes cannot, because read_icon always expands to
  // four channels.
  bool has_alpha = false;
  std::vector<png_byte> bytes;

  Rgba at(int x, int y) const {
    // Four bytes a pixel: in a 16-pixel icon, (3, 2) starts at (2 * 16 + 3) * 4 = 140. The point
    // must lie inside the icon.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
};

Icon read_icon(const fs::path& path) {
  Icon icon;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << path << ": " << image.message;
    return icon;
  }
  // Must be read before the next line replaces the file's format with the one wanted for the
  // result.
  icon.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  // The size depends on the format, so this has to follow the change to RGBA.
  icon.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.bytes.data(), 0, nullptr)) {
    ADD_FAILURE() << path << ": " << image.message;
    png_image_free(&image);
  }
  return icon;
}

int run_icon_maker(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{ICON_MAKER};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of command, so command must not change from here until the spawn.
  for (std::string& argument : command) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program starts directly, without a shell, so spaces in paths need no quoting.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal gives -1, like a failed start, and so cannot be confused with an exit status
  // from 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class IconMaker : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "icon_maker.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real name. Each test
    // gets a directory of its own.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Makes an icon of every size from `screenshot`; empty if the maker failed.
  std::vector<Icon> make_icons(const Screenshot& screenshot) {
    screenshot.save(directory_ / "screenshot.png");
    std::vector<std::string> arguments{(directory_ / "screenshot.png").string()};
    // One run makes all the icons: the screenshot comes first, then a size and an output path for
    // each.
    for (const int size : kSizes) {
      arguments.push_back(std::to_string(size));
      arguments.push_back((directory_ / (std::to_string(size) + ".png")).string());
    }
    EXPECT_EQ(run_icon_maker(arguments), 0);
    std::vector<Icon> icons;
    for (const int size : kSizes) {
      icons.push_back(read_icon(directory_ / (std::to_string(size) + ".png")));
      EXPECT_EQ(icons.back().width, size);
      EXPECT_EQ(icons.back().height, size);
      EXPECT_TRUE(icons.back().has_alpha) << size;
    }
    return icons;
  }

  fs::path directory_;
};

// The most opaque icon pixel within one pixel of a point.
Rgba strongest_near(const Icon& icon, double x, double y) {
  Rgba best;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // Clamping keeps the 3 x 3 search inside the icon, where a point near the edge would
      // otherwise index past it.
      const int px = std::clamp(static_cast<int>(std::floor(x)) + dx, 0, icon.width - 1);
      const int py = std::clamp(static_cast<int>(std::floor(y)) + dy, 0, icon.height - 1);
      if (icon.at(px, py).alpha > best.alpha) {
        best = icon.at(px, py);
      }
    }
  }
  return best;
}

// A ring fills the icon, less a margin: where a ring of `radius` around the icon's centre lies.
double ring_radius_in_icon(int size) {
  // The margin is 1/32 of the size on each side: at 64 pixels it is 2 and the radius 30; at 256 it
  // is 8 and the radius 120.
  return size / 2.0 * 30.0 / 32.0;
}

TEST_F(IconMaker, AThinRingIsVisibleAndItsInsideTransparentAtEverySize) {
  // Off the screen's centre, so the crop must follow the curve; the horizontal axis runs across
  // the ring's inside, so any of it left would show there.
  Screenshot screenshot;
  screenshot.draw_axes();
  // The ring spans columns 330 to 530 and rows 160 to 360, so the vertical axis at 319 stays
  // outside it.
  screenshot.draw_ring(430, 260, 100, kWhite, kGreen);
  const auto icons = make_icons(screenshot);
  for (const Icon& icon : icons) {
    SCOPED_TRACE(icon.width);
    const double centre = icon.width / 2.0;
    const double radius = ring_radius_in_icon(icon.width);
    for (int step = 0; step < 16; ++step) {
      const double angle = step * std::numbers::pi / 8;
      const Rgba ring = strongest_near(icon, centre + radius * std::cos(angle),
                                       centre + radius * std::sin(angle));
      EXPECT_GE(ring.alpha, 150) << "angle " << angle;
      // The curve's own colours, not darkened by the background nor reddened by the axis.
      if (std::cos(angle) < -0.1) {
        // The left half is white, so all three channels must be high. Points near the top and
        // bottom are tested for neither colour, because the halves meet there.
        EXPECT_GE(std::min({ring.red, ring.green, ring.blue}), 220) << "angle " << angle;
      } else if (std::cos(angle) > 0.1) {
        // Pure kGreen has a green lead of 255 - 85 = 170; 120 leaves room for blending.
        EXPECT_GE(ring.green - ring.red, 120) << "angle " << angle;
      }
    }
    for (int y = 0; y < icon.height; ++y) {
      for (int x = 0; x < icon.width; ++x) {
        // Measured from the pixel's centre, hence the added 0.5.
        const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
        if (distance < radius * 0.7 || distance > radius * 1.3 + 1) {
          ASSERT_EQ(icon.at(x, y).alpha, 0) << "(" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(IconMaker, AxesThatACurveMostlyCoversAreStillTakenOut) {
  // The disc hides five sixths of the vertical axis; the rest would show in the icon's margin,
  // two pixels wide from 64 pixels up.
  Screenshot screenshot;
  screenshot.draw_axes();
  screenshot.draw_disc(kAxisX, kAxisY, 200);
  const auto icons = make_icons(screenshot);
  for (const Icon& icon : icons) {
    SCOPED_TRACE(icon.width);
    // Below 64 pixels the margin is narrower than two pixels, 1.5 at 48, so its edge pixels are
    // not tested.
    if (icon.width < 64) {
      continue;
    }
    const int middle = icon.width / 2;
    EXPECT_EQ(icon.at(middle, 0).alpha, 0);
    EXPECT_EQ(icon.at(middle, icon.height - 1).alpha, 0);
    EXPECT_EQ(icon.at(0, middle).alpha, 0);
    EXPECT_EQ(icon.at(icon.width - 1, middle).alpha, 0);
    const Rgba inside = icon.at(middle, middle);
    EXPECT_EQ(inside.alpha, 255);
    // Both dot colours have full green, so any blend of them does too.
    EXPECT_GE(inside.green, 200);
    // The crop is the disc's: axes left in would widen it and shrink the disc.
    const double margin = icon.width / 32.0;
    // The first pixel past the margin must already be opaque. With the axes kept, the crop would
    // be 640 wide and the disc would fill only about five eighths of it.
    EXPECT_EQ(icon.at(static_cast<int>(margin) + 1, middle).alpha, 255);
    EXPECT_EQ(icon.at(middle, static_cast<int>(margin) + 1).alpha, 255);
  }
}

TEST_F(IconMaker, AWideCurveIsCentredInASquare) {
  Screenshot screenshot;
  screenshot.draw_axes();
  for (int x = 100; x <= 500; ++x) {  // a 401 x 101 frame
    screenshot.set(x, 150, kWhite);
    screenshot.set(x, 250, kWhite);
  }
  for (int y = 150; y <= 250; ++y) {
    screenshot.set(100, y, kWhite);
    screenshot.set(500, y, kWhite);
  }
  const Icon icon = make_icons(screenshot).back();
  const int size = icon.width;
  std::vector<int> opaque_rows;
  for (int y = 0; y < size; ++y) {
    // The middle column crosses only the frame's top and bottom edges, so two rows are expected.
    if (icon.at(size / 2, y).alpha >= 128) {
      opaque_rows.push_back(y);
    }
  }
  ASSERT_EQ(opaque_rows.size(), 2u);
  // Rows placed evenly about the middle add up to size - 1, which is 255 here.
  EXPECT_NEAR(opaque_rows[0] + opaque_rows[1], size - 1, 1) << "not centred";
  // The 401 columns fill 30/32 of the icon, a scale of about 0.6, so edges 100 rows apart land
  // about 60 apart.
  EXPECT_NEAR(opaque_rows[1] - opaque_rows[0], 100.0 * size / (401 * 32.0 / 30), 1.5);
  int left = size;
  int right = -1;
  for (int x = 0; x < size; ++x) {
    if (icon.at(x, opaque_rows[0]).alpha >= 128) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // At 256 pixels the edges should lie near columns 8 and 247.
  EXPECT_NEAR(left, size / 32.0, 1);
  EXPECT_NEAR(right, size - 1 - size / 32.0, 1);
}

TEST_F(IconMaker, FailsWithoutAnIconOnBadInput) {
  Screenshot axes_only;
  axes_only.draw_axes();
  axes_only.save(directory_ / "axes.png");
  std::ofstream(directory_ / "text.png") << "not a picture";
  // A valid picture, so that the cases using it can fail only through their other arguments.
  Screenshot ring;
  ring.draw_ring(320, 240, 50, kWhite, kWhite);
  ring.save(directory_ / "ring.png");
  const std::string icon = (directory_ / "icon.png").string();

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    // 1 is for a picture or file that cannot be used, 2 for wrong arguments.
    int status;
  };
  const Case cases[] = {
      {"only axes", {(directory_ / "axes.png").string(), "16", icon}, 1},
      {"not a PNG", {(directory_ / "text.png").string(), "16", icon}, 1},
      {"no such file", {(directory_ / "missing.png").string(), "16", icon}, 1},
      {"size 0", {(directory_ / "ring.png").string(), "0", icon}, 2},
      {"size not a number", {(directory_ / "ring.png").string(), "16px", icon}, 2},
      {"no output", {(directory_ / "ring.png").string(), "16"}, 2},
      {"output in no directory",
       {(directory_ / "ring.png").string(), "16", (directory_ / "none" / "icon.png").string()},
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_icon_maker(c.arguments), c.status) << c.what;
    // The cases share this path, so an icon left by one would also fail those after it.
    EXPECT_FALSE(fs::exists(icon)) << c.what;
  }
}

// The icons this build installs: every size, transparent round the curve, and colourful.
TEST(BuiltIcons, AreTransparentRoundACurveOfSeveralColours) {
  for (const int size : kSizes) {
    SCOPED_TRACE(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const Icon icon = read_icon(fs::path(PROGRAM_ICONS) / name / "hypotrochoid.png");
    // The sizes must be right before the pixel reads below, which index by them.
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    EXPECT_TRUE(icon.has_alpha);
    EXPECT_EQ(icon.at(0, 0).alpha, 0);
    EXPECT_EQ(icon.at(size - 1, size - 1).alpha, 0);
    int opaque = 0;
    int reddish = 0;
    int greenish = 0;
    int bluish = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Rgba pixel = icon.at(x, y);
        if (pixel.alpha < 128) {
          continue;
        }
        ++opaque;
        // Each comparison adds 0 or 1. A channel must lead both others by more than 40, so white,
        // grey and yellow count for none.
        reddish += pixel.red > pixel.green + 40 && pixel.red > pixel.blue + 40;
        greenish += pixel.green > pixel.red + 40 && pixel.green > pixel.blue + 40;
        bluish += pixel.blue > pixel.red + 40 && pixel.blue > pixel.green + 40;
      }
    }
    // At 16 pixels this allows 32 to 192 opaque pixels of 256, ruling out both a nearly empty icon
    // and a filled square.
    EXPECT_GE(opaque, size * size / 8);
    EXPECT_LE(opaque, size * size * 3 / 4);
    EXPECT_GT(reddish, 0);
    EXPECT_GT(greenish, 0);
    EXPECT_GT(bluish, 0);
  }
}

}  // namespace
