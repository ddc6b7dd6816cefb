// The recording's encoder and clock: every frame decodes to the picture it was given, only what
// changed is stored, and the frames' times follow the plot's pace without drifting.
#include "platform/machine/gif_animation.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/machine/recording.h"

namespace {

using host::FrameClock;
using host::GifAnimation;
using host::RecordingPace;

const std::vector<std::uint32_t> sixteen_colours{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
const std::vector<std::uint32_t> four_colours{0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};

struct Decoded {
  std::vector<std::vector<std::uint8_t>> pictures;  // each frame as shown, composited
  std::vector<int> delays;
  std::vector<int> areas;  // the pixels each frame stores
  std::vector<std::uint32_t> colours;
  int loop_extensions = 0;
};

struct Reader {
  const std::vector<unsigned char>& bytes;
  std::size_t at = 0;
};

int read_bytes(GifFileType* gif, GifByteType* into, int length) {
  auto& reader = *static_cast<Reader*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(length, reader.bytes.size() - reader.at);
  std::memcpy(into, reader.bytes.data() + reader.at, take);
  reader.at += take;
  return static_cast<int>(take);
}

// Plays the file as a browser does: each frame drawn over the last, its transparent pixels
// leaving what stood.
Decoded decode(const std::vector<unsigned char>& file) {
  Reader reader{file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_bytes, &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  Decoded decoded;
  if (gif == nullptr) {
    return decoded;
  }
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    decoded.colours.push_back(static_cast<std::uint32_t>(c.Red) << 16 |
                              static_cast<std::uint32_t>(c.Green) << 8 | c.Blue);
  }
  // The loop's extension stands before the first frame, among that frame's extensions.
  if (gif->ImageCount > 0) {
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i < first.ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = first.ExtensionBlocks[i];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        ++decoded.loop_extensions;
      }
    }
  }
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(gif->SWidth) * gif->SHeight, 0);
  for (int frame = 0; frame < gif->ImageCount; ++frame) {
    const SavedImage& image = gif->SavedImages[frame];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, frame, &control);
    const GifImageDesc& box = image.ImageDesc;
    for (int y = 0; y < box.Height; ++y) {
      for (int x = 0; x < box.Width; ++x) {
        const std::uint8_t colour = image.RasterBits[y * box.Width + x];
        if (colour != control.TransparentColor) {
          shown[static_cast<std::size_t>(box.Top + y) * gif->SWidth + box.Left + x] = colour;
        }
      }
    }
    decoded.pictures.push_back(shown);
    decoded.delays.push_back(control.DelayTime);
    decoded.areas.push_back(box.Width * box.Height);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

struct EncoderCase {
  const char* name;
  int width;
  int height;
  const std::vector<std::uint32_t>* palette;
};

void PrintTo(const EncoderCase& c, std::ostream* out) { *out << c.name; }

class GifFrame : public testing::TestWithParam<EncoderCase> {};

TEST_P(GifFrame, DecodeToThePicturesGivenWithTheirDelays) {
  const EncoderCase& c = GetParam();
  const auto colours = static_cast<unsigned>(c.palette->size());
  GifAnimation animation(c.width, c.height, *c.palette);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(c.width) * c.height, 0);
  std::vector<std::vector<std::uint8_t>> given;
  std::mt19937 random(7);
  for (int frame = 0; frame < 12; ++frame) {
    // Frame 4 changes nothing; frame 8 repaints the corners, the rectangle's far ends.
    if (frame == 8) {
      picture.front() = 1;
      picture.back() = 2;
    } else if (frame != 4) {
      for (int dot = 0; dot < 20; ++dot) {
        picture[random() % picture.size()] = static_cast<std::uint8_t>(random() % colours);
      }
    }
    std::string error;
    ASSERT_TRUE(animation.add_frame(picture.data(), 10 + frame, error)) << error;
    given.push_back(picture);
  }
  std::vector<unsigned char> file;
  std::string error;
  ASSERT_TRUE(animation.finish(file, error)) << error;

  const Decoded decoded = decode(file);
  ASSERT_EQ(decoded.pictures.size(), given.size());
  for (std::size_t frame = 0; frame < given.size(); ++frame) {
    EXPECT_EQ(decoded.pictures[frame], given[frame]) << "frame " << frame;
    EXPECT_EQ(decoded.delays[frame], 10 + static_cast<int>(frame)) << "frame " << frame;
  }
  EXPECT_EQ(decoded.areas[4], 1) << "an unchanged frame stores one transparent pixel";
  EXPECT_EQ(decoded.areas[8], c.width * c.height) << "corners span the whole picture";
  EXPECT_LT(decoded.areas[1], c.width * c.height) << "only the changed rectangle is stored";
  ASSERT_GE(decoded.colours.size(), c.palette->size() + 1);
  for (std::size_t i = 0; i < c.palette->size(); ++i) {
    EXPECT_EQ(decoded.colours[i], (*c.palette)[i]) << "colour " << i;
  }
  EXPECT_EQ(decoded.loop_extensions, 1);
}

INSTANTIATE_TEST_SUITE_P(, GifFrame,
                         testing::Values(EncoderCase{"SixteenColours", 640, 480, &sixteen_colours},
                                         EncoderCase{"FourColours", 320, 200, &four_colours}),
                         [](const testing::TestParamInfo<EncoderCase>& info) {
                           return std::string{info.param.name};
                         });

TEST(GifFile, IsTheSameBytesForTheSamePictures) {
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

TEST(FrameClock, LeftToItselfAFrameIsATenthOfASecondAtAnyPaceAndSpeedUp) {
  struct Row {
    std::uint32_t pace;
    std::uint32_t speedup;
    std::uint32_t step;
    int centiseconds;
  };
  // At 100 dots a second one batch already takes a fifth of a second.
  for (const Row row : {Row{1200, 1, 6, 10}, Row{1200, 6, 36, 10}, Row{100, 1, 1, 20},
                        Row{120000, 1, 600, 10}, Row{1000, 3, 15, 10}}) {
    FrameClock clock(RecordingPace{row.pace, 0, row.speedup});
    EXPECT_EQ(clock.batches_per_frame(), row.step) << row.pace << " x" << row.speedup;
    clock.batches_drawn(clock.batches_per_frame());
    EXPECT_EQ(clock.take_delay(), row.centiseconds) << row.pace << " x" << row.speedup;
  }
}

TEST(FrameClock, RoundsEachFrameButNeverDriftsOverALongRecording) {
  // A batch at 1200 dots a second is 1/60 s: a frame of one batch is 1.67 centiseconds, too
  // short for browsers, so frames are made the shortest they show; of five batches, 8.33.
  FrameClock clock(RecordingPace{1200, 5, 1});
  int total = 0;
  for (int frame = 0; frame < 600; ++frame) {
    clock.batches_drawn(5);
    const int delay = clock.take_delay();
    EXPECT_TRUE(delay == 8 || delay == 9) << delay;
    total += delay;
  }
  EXPECT_EQ(total, 5000);  // 3000 batches: 50 seconds
  FrameClock quick(RecordingPace{1200, 1, 1});
  quick.batches_drawn(1);
  EXPECT_EQ(quick.take_delay(), FrameClock::shortest_frame);
}

TEST(FrameClock, HoldsAWaitedMomentAndTheLastFrame) {
  FrameClock clock(RecordingPace{});
  clock.held_moment();
  EXPECT_EQ(clock.take_delay(), static_cast<int>(FrameClock::held_moment_us / 10'000));
  clock.last_frame();
  EXPECT_EQ(clock.take_delay(), static_cast<int>(FrameClock::last_frame_us / 10'000));
}

}  // namespace
