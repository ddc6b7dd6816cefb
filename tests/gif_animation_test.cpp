// The recording's encoder and clock: every frame decodes to the picture it was given, only what
// changed is stored, and the frames' times follow the plot's pace without drifting.
#include "platform/machine/gif_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/machine/recording.h"
#include "tests/gif_reader.h"

namespace {

using host::FrameClock;
using host::GifAnimation;
using host::RecordingPace;

const std::vector<std::uint32_t> sixteen_colours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
const std::vector<std::uint32_t> four_colours{0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

// The pictures as the reader gives them back: 0xRRGGBB through the palette.
std::vector<std::uint32_t> in_colours(const std::vector<std::uint8_t>& picture,
                                      const std::vector<std::uint32_t>& palette) {
  // Indexing is unchecked: every pixel must be below the palette's size, which the tests ensure by
  // drawing colours modulo that size.
  std::vector<std::uint32_t> rgb;
  rgb.reserve(picture.size());
  for (const std::uint8_t index : picture) {
    rgb.push_back(palette[index]);
  }
  return rgb;
}

testing_support::Animation decode(const std::vector<unsigned char>& file) {
  return testing_support::read_gif_bytes(std::string(file.begin(), file.end()));
}

struct EncoderCase {
  const char* name;
  int width;
  int height;
  // Points to one of the palettes above, which live as long as the program does, so the parameters
  // can share them.
  const std::vector<std::uint32_t>* palette;
};

void PrintTo(const EncoderCase& c, std::ostream* out) {
  *out << c.name;
}

class GifFrame : public testing::TestWithParam<EncoderCase> {};

TEST_P(GifFrame, DecodeToThePicturesGivenWithTheirDelays) {
  const EncoderCase& c = GetParam();
  const auto colours = static_cast<unsigned>(c.palette->size());
  GifAnimation animation(c.width, c.height, *c.palette);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(c.width) * c.height, 0);
  std::vector<std::vector<std::uint8_t>> given;
  // The fixed seed gives the same pictures on every run, and so the same changed rectangles that
  // the area checks rely on.
  std::mt19937 random(7);
  for (int frame = 0; frame < 12; ++frame) {
    // Frame 4 changes nothing; frame 8 repaints the corners, the rectangle's far ends.
    if (frame == 8) {
      // The rectangle spans the whole picture only if both corners really change, that is, if they
      // did not already hold 1 and 2.
      picture.front() = 1;
      picture.back() = 2;
    } else if (frame != 4) {
      for (int dot = 0; dot < 20; ++dot) {
        // The colour is drawn before the position, as assignment evaluates its right side first
        // since C++17; the sequence is therefore the same with every compiler.
        picture[random() % picture.size()] = static_cast<std::uint8_t>(random() % colours);
      }
    }
    std::string error;
    // The delays run from 10 to 21, a different one for each frame, so a delay attached to the
    // wrong frame shows.
    ASSERT_TRUE(animation.add_frame(picture.data(), 10 + frame, error)) << error;
    // A copy, because the next round paints over the same buffer.
    given.push_back(picture);
  }
  std::vector<unsigned char> file;
  std::string error;
  ASSERT_TRUE(animation.finish(file, error)) << error;

  const testing_support::Animation decoded = decode(file);
  ASSERT_EQ(decoded.error, "");
  // Fatal on a mismatch, since the loop below indexes the decoded frames by the given ones.
  ASSERT_EQ(decoded.frames.size(), given.size());
  for (std::size_t frame = 0; frame < given.size(); ++frame) {
    EXPECT_EQ(decoded.frames[frame].rgb, in_colours(given[frame], *c.palette)) << "frame " << frame;
    EXPECT_EQ(decoded.delays[frame], 10 + static_cast<int>(frame)) << "frame " << frame;
  }
  EXPECT_EQ(decoded.stored_areas[4], 1) << "an unchanged frame stores one transparent pixel";
  EXPECT_EQ(decoded.stored_areas[8], c.width * c.height) << "corners span the whole picture";
  EXPECT_LT(decoded.stored_areas[1], c.width * c.height) << "only the changed rectangle is stored";
  // One entry beyond the palette is needed for the transparent index. Four colours thus need five
  // entries, and as GIF colour tables come in powers of two, a table of eight.
  ASSERT_GE(decoded.colours.size(), c.palette->size() + 1);
  for (std::size_t i = 0; i < c.palette->size(); ++i) {
    EXPECT_EQ(decoded.colours[i], (*c.palette)[i]) << "colour " << i;
  }
  EXPECT_TRUE(decoded.loops);
}

INSTANTIATE_TEST_SUITE_P(, GifFrame,
                         testing::Values(EncoderCase{"SixteenColours", 640, 480, &sixteen_colours},
                                         EncoderCase{"FourColours", 320, 200, &four_colours}),
                         [](const testing::TestParamInfo<EncoderCase>& info) {
                           return std::string{info.param.name};
                         });

TEST(GifFile, IsTheSameBytesForTheSamePictures) {
  // Each call builds a new animation, so bytes that depended on the time or on earlier use would
  // differ. The last frame writes 0 over 0 and so also covers a frame without changes.
  const auto make = [] {
    GifAnimation animation(64, 48, four_colours);
    std::vector<std::uint8_t> picture(64 * 48, 0);
    std::string error;
    for (int frame = 0; frame < 5; ++frame) {
      picture[static_cast<std::size_t>(frame * 97)] = static_cast<std::uint8_t>(frame % 4);
      animation.add_frame(picture.data(), 10, error);
    }
    std::vector<unsigned char> file;
    animation.finish(file, error);
    return file;
  };
  EXPECT_EQ(make(), make());
}

TEST(FrameClock, PlaysTheDotsAtTheirPaceDividedByTheSpeedUp) {
  // The expected delay is 100 * dots / (pace * speedup): 720 dots at 1200 a second, six times as
  // fast, take 0.1 seconds or 10 centiseconds.
  struct Row {
    std::uint32_t pace;
    std::uint32_t speedup;
    std::uint64_t dots;
    int centiseconds;
  };
  for (const Row row : {Row{1200, 1, 120, 10}, Row{1200, 6, 720, 10}, Row{100, 1, 20, 20},
                        Row{600, 1, 120, 20}, Row{1000, 3, 300, 10}}) {
    FrameClock clock(RecordingPace{row.pace, 0, row.speedup});
    clock.dots_drawn(row.dots);
    EXPECT_EQ(clock.take_delay(), row.centiseconds) << row.pace << " x" << row.speedup;
    // The same time in microseconds, where 10 centiseconds are 100,000; the speed-up is already
    // divided out.
    EXPECT_EQ(clock.plot_us(row.dots), static_cast<std::uint64_t>(row.centiseconds) * 10'000);
  }
}

TEST(FrameClock, RoundsEachFrameButNeverDriftsOverALongRecording) {
  // At 1200 dots a second a frame of a hundred dots stands 8.33 centiseconds.
  FrameClock clock(RecordingPace{1200, 0, 1});
  int total = 0;
  for (std::uint64_t frame = 1; frame <= 600; ++frame) {
    // Takes the running total of dots, not the number since the last frame.
    clock.dots_drawn(frame * 100);
    const int delay = clock.take_delay();
    EXPECT_TRUE(delay == 8 || delay == 9) << delay;
    total += delay;
  }
  // Three frames make exactly 25 centiseconds, so the fraction left by one delay must carry into
  // the next. Rounding each frame alone would give 600 times 8, or 4800, two seconds short.
  EXPECT_EQ(total, 5000);  // 60,000 dots: 50 seconds
  // A frame of one batch, 1.67 centiseconds, is made the shortest that browsers show as it is.
  FrameClock quick(RecordingPace{1200, 0, 1});
  quick.dots_drawn(20);
  EXPECT_EQ(quick.take_delay(), FrameClock::shortest_frame);
}

TEST(FrameClock, HoldsAWaitedMomentAndTheLastFrame) {
  FrameClock clock(RecordingPace{});
  clock.held_moment();
  // Dividing by 10,000 turns microseconds into centiseconds. No dots are drawn, so the delay comes
  // from the held moment alone.
  EXPECT_EQ(clock.take_delay(), static_cast<int>(FrameClock::held_moment_us / 10'000));
  clock.last_frame();
  // The delay taken before must have used up the held moment, or this one would be the sum of
  // both.
  EXPECT_EQ(clock.take_delay(), static_cast<int>(FrameClock::last_frame_us / 10'000));
}

}  // namespace
