// Reads an animated GIF back as a browser plays it, each frame drawn over the one before with
// its transparent pixels leaving what stood: the pictures as 0xRRGGBB pixels, for checking what
// the program recorded.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tests/file_bytes.h"
#include "tests/png_reader.h"

namespace testing_support {

struct Animation {
  std::vector<Picture> frames;
  std::vector<int> delays;        // centiseconds each frame stands
  std::vector<int> stored_areas;  // the pixels each frame stores
  std::vector<std::uint32_t> colours;
  bool loops = false;  // played again and again
  std::string error;   // why it could not be read; nothing else is then set
};

namespace gif_reading {

struct Source {
  const std::string& bytes;
  std::size_t at = 0;
};

inline int read(GifFileType* gif, GifByteType* into, int length) {
  auto& source = *static_cast<Source*>(gif->UserData);
  const std::size_t take =
      std::min<std::size_t>(static_cast<std::size_t>(length), source.bytes.size() - source.at);
  std::memcpy(into, source.bytes.data() + source.at, take);
  source.at += take;
  return static_cast<int>(take);
}

inline bool loop_extension(const SavedImage& image) {
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = image.ExtensionBlocks[i];
    if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
        std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace gif_reading

inline Animation read_gif_bytes(const std::string& bytes) {
  Animation animation;
  gif_reading::Source source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, gif_reading::read, &error);
  if (gif == nullptr) {
    animation.error = GifErrorString(error);
    return animation;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->SColorMap == nullptr) {
    animation.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return animation;
  }
  for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    animation.colours.push_back(static_cast<std::uint32_t>(c.Red) << 16 |
                                static_cast<std::uint32_t>(c.Green) << 8 | c.Blue);
  }
  // The loop's extension stands before the first frame, among that frame's extensions.
  animation.loops = gif->ImageCount > 0 && gif_reading::loop_extension(gif->SavedImages[0]);
  Picture shown{gif->SWidth, gif->SHeight,
                std::vector<std::uint32_t>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight,
                                           animation.colours.empty() ? 0 : animation.colours[0])};
  for (int frame = 0; frame < gif->ImageCount; ++frame) {
    const SavedImage& image = gif->SavedImages[frame];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, frame, &control);
    const GifImageDesc& box = image.ImageDesc;
    for (int y = 0; y < box.Height; ++y) {
      for (int x = 0; x < box.Width; ++x) {
        const int colour = image.RasterBits[static_cast<std::size_t>(y) * box.Width + x];
        if (colour != control.TransparentColor && colour < gif->SColorMap->ColorCount) {
          shown.rgb[static_cast<std::size_t>(box.Top + y) * shown.width + box.Left + x] =
              animation.colours[static_cast<std::size_t>(colour)];
        }
      }
    }
    animation.frames.push_back(shown);
    animation.delays.push_back(control.DelayTime);
    animation.stored_areas.push_back(box.Width * box.Height);
  }
  DGifCloseFile(gif, &error);
  return animation;
}

inline Animation read_gif(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Animation missing;
    missing.error = "cannot open " + path;
    return missing;
  }
  const std::string bytes = read_rest(fd);
  close(fd);
  return read_gif_bytes(bytes);
}

}  // namespace testing_support
