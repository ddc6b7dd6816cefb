/*
 * Turns the screen's palette indices into packed RGB bytes and has libpng compress them in memory
 * straight into the caller's vector.
 */
#include "platform/machine/png_encoding.h"

#include <png.h>

#include <cstddef>
#include <cstdint>

#include "platform/screen/screen.h"

namespace host {

bool encode_png(const Screen& screen, std::vector<unsigned char>& png, std::string& error) {
  const int width = screen.width();
  const int height = screen.height();
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  const std::uint32_t* palette = screen.palette();
  const std::uint8_t* pixels = screen.pixels();
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    const std::uint32_t colour = palette[pixels[i]];
    // Palette entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xAA5500
    // becomes the bytes AA, 55, 00.
    rgb[3 * i] = static_cast<unsigned char>(colour >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(colour >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(colour);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A break waits for the picture to be written: speed counts for more than size.
  image.flags = PNG_IMAGE_FLAG_FAST;
  // An upper bound for the buffer; the write replaces `size` with the bytes really used, and the
  // last resize trims to that.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  png.resize(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  png.resize(size);
  return true;
}

}  // namespace host
