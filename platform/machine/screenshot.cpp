/*
 * Expands the screen's colour indices to RGB bytes and has libpng write them to a temporary file
 * that takes the final name only once complete. Encoding, flushing and closing all come before the
 * rename, because each can still report a failed write. From the creation of the temporary file
 * on, every failure ends in its removal, so whatever stood under the final name stays untouched.
 */
#include "platform/machine/screenshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/screen/screen.h"

namespace host {
namespace {

// Frees the libpng structures on each way out of `encode`, also when `info` was never created and
// is still null.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng needs its error handler not to return, so the message is copied out before the jump.
void report_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void ignore_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng reports an error by a long jump back to the setjmp below; only C frames lie between.
bool encode(FILE* file, const Screen& screen, const std::vector<png_bytep>& rows,
            std::string& error) {
  PngWrite write;
  write.png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, report_png_error, ignore_png_warning);
  if (write.png == nullptr) {
    error = "out of memory";
    return false;
  }
  write.info = png_create_info_struct(write.png);
  if (write.info == nullptr) {
    error = "out of memory";
    return false;
  }
  // Set before the first call that writes, so that a failure in any of them resumes here with
  // `error` already filled.
  if (setjmp(png_jmpbuf(write.png))) {
    return false;
  }
  png_init_io(write.png, file);
  png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(screen.width()),
               static_cast<png_uint_32>(screen.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(write.png, write.info);
  png_write_image(write.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(write.png, nullptr);
  return true;
}

}  // namespace

bool write_screenshot(const Screen& screen, const std::string& path, std::string& error) {
  const int width = screen.width();
  const int height = screen.height();
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
  const std::uint32_t* palette = screen.palette();
  for (int i = 0; i < width * height; ++i) {
    const std::uint32_t colour = palette[screen.pixels()[i]];
    // The conversion keeps the low 8 bits: 0x55AAFF gives 0x55, then 0xAA, then 0xFF.
    rgb[3 * i] = static_cast<png_byte>(colour >> 16);
    rgb[3 * i + 1] = static_cast<png_byte>(colour >> 8);
    rgb[3 * i + 2] = static_cast<png_byte>(colour);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[y] = rgb.data() + static_cast<std::size_t>(y) * width * 3;
  }

  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A temporary file is private; the picture gets the permissions of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  // A mask of 022 gives 0644.
  fchmod(fd, 0666 & ~mask);
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool written = encode(file, screen, rows, error);
  if (std::fflush(file) != 0 || std::ferror(file)) {
    // A failed encoding has left its own reason in `error`, which is kept.
    if (written) {
      error = std::strerror(errno);
    }
    written = false;
  }
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
  }
  return written;
}

}  // namespace host
