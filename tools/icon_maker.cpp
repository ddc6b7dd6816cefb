// Build-time tool: turns a screenshot of a plot into the program's icons.
//
//   icon_maker SCREENSHOT.png SIZE OUTPUT.png [SIZE OUTPUT.png ...]
//
// The axes are taken out (at icon sizes they would be a cross over the curve), the picture is
// cropped to a square around what is left, and that square is scaled to each SIZE as an RGBA PNG
// whose black background is transparent. Screen pixels are taken as square, as they are in the
// 640 x 480 mode.
//
// A curve is one-pixel dots and lines, which a plain area average fades to nothing at 16 pixels.
// Each icon pixel's opacity is therefore the chance that at least one of the lines crossing it is
// lit: with k source pixels to an icon pixel, a line covers about 1/k of it, and 1 - (1 - c)^k
// turns coverage c into about 63% for one line, more for several, and full for a filled area,
// while a lone stray dot stays faint. Colours are averaged in linear light.

#include <png.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kLargestIcon = 1024;

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  bool lit() const { return red != 0 || green != 0 || blue != 0; }
  std::uint32_t packed() const {
    return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
  }
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Square {
  double left = 0;
  double top = 0;
  double side = 0;
};

std::optional<Picture> read_picture(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  static_assert(sizeof(Rgb) == 3);
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

bool write_icon(const std::string& path, int size, const std::vector<std::uint8_t>& rgba,
                std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
    error = image.message;
    return false;
  }
  return true;
}

// An axis is a line drawn edge to edge in one colour. The curve may cover most of it, but not
// its ends; and the curve itself, changing colour every twenty dots, neither fills an eighth of
// a row or column in one colour nor reaches both its ends.
std::optional<std::uint32_t> axis_colour(const std::vector<Rgb>& line) {
  const Rgb& first = line.front();
  if (!first.lit() || first.packed() != line.back().packed()) {
    return std::nullopt;
  }
  const auto count =
      static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [&](const Rgb& pixel) {
        return pixel.packed() == first.packed();
      }));
  if (8 * count < line.size()) {
    return std::nullopt;
  }
  return first.packed();
}

// Blacks out the axes' own pixels; dots of the curve drawn over an axis keep their colour.
void remove_axes(Picture& picture) {
  std::vector<std::pair<int, std::uint32_t>> rows;
  std::vector<std::pair<int, std::uint32_t>> columns;
  for (int y = 0; y < picture.height; ++y) {
    std::vector<Rgb> line(
        picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
        picture.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * picture.width);
    if (const auto colour = axis_colour(line)) {
      rows.emplace_back(y, *colour);
    }
  }
  for (int x = 0; x < picture.width; ++x) {
    std::vector<Rgb> line;
    line.reserve(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
      line.push_back(picture.at(x, y));
    }
    if (const auto colour = axis_colour(line)) {
      columns.emplace_back(x, *colour);
    }
  }
  // Both sets are found before anything is erased, so the crossing of two axes does not hide one.
  for (const auto& [y, colour] : rows) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y).packed() == colour) {
        picture.at(x, y) = Rgb{};
      }
    }
  }
  for (const auto& [x, colour] : columns) {
    for (int y = 0; y < picture.height; ++y) {
      if (picture.at(x, y).packed() == colour) {
        picture.at(x, y) = Rgb{};
      }
    }
  }
}

// The smallest square holding every lit pixel, centred on them, with a margin of a thirty-second
// of its side all round so the curve does not touch the icon's edge.
std::optional<Square> square_around_curve(const Picture& picture) {
  int left = picture.width;
  int right = -1;
  int top = picture.height;
  int bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y).lit()) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) {
    return std::nullopt;
  }
  const double extent = std::max(right - left + 1, bottom - top + 1);
  const double side = extent * 32.0 / 30.0;
  const double centre_x = (left + right + 1) / 2.0;
  const double centre_y = (top + bottom + 1) / 2.0;
  return Square{centre_x - side / 2, centre_y - side / 2, side};
}

double linear_from_srgb(std::uint8_t value) {
  const double v = value / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint8_t srgb_from_linear(double value) {
  const double v = value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Area-weighted resampling of the square to size x size; pixels outside the picture are
// background.
std::vector<std::uint8_t> scale_to_icon(const Picture& picture, const Square& square, int size) {
  const double step = square.side / size;  // source pixels to an icon pixel, along one side
  const double boost = std::max(1.0, step);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    const double y0 = square.top + row * step;
    const double y1 = y0 + step;
    for (int column = 0; column < size; ++column) {
      const double x0 = square.left + column * step;
      const double x1 = x0 + step;
      double lit_area = 0;
      double linear[3] = {0, 0, 0};
      const int first_y = std::max(0, static_cast<int>(std::floor(y0)));
      const int last_y = std::min(picture.height - 1, static_cast<int>(std::ceil(y1)) - 1);
      const int first_x = std::max(0, static_cast<int>(std::floor(x0)));
      const int last_x = std::min(picture.width - 1, static_cast<int>(std::ceil(x1)) - 1);
      for (int y = first_y; y <= last_y; ++y) {
        const double height = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = first_x; x <= last_x; ++x) {
          const Rgb& pixel = picture.at(x, y);
          if (!pixel.lit()) {
            continue;
          }
          const double area = height * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          lit_area += area;
          linear[0] += area * linear_from_srgb(pixel.red);
          linear[1] += area * linear_from_srgb(pixel.green);
          linear[2] += area * linear_from_srgb(pixel.blue);
        }
      }
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(row) * size + column) * 4];
      if (lit_area <= 0) {
        continue;  // transparent black
      }
      const double coverage = std::min(1.0, lit_area / (step * step));
      const double opacity = 1 - std::pow(1 - coverage, boost);
      for (int channel = 0; channel < 3; ++channel) {
        out[channel] = srgb_from_linear(linear[channel] / lit_area);
      }
      out[3] = static_cast<std::uint8_t>(std::lround(opacity * 255));
    }
  }
  return rgba;
}

std::optional<int> parse_size(std::string_view text) {
  int size = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (status != std::errc{} || end != text.data() + text.size() || size < 1 ||
      size > kLargestIcon) {
    return std::nullopt;
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::cerr << "usage: icon_maker SCREENSHOT.png SIZE OUTPUT.png [SIZE OUTPUT.png ...]\n";
    return 2;
  }
  std::vector<std::pair<int, std::string>> icons;
  for (int i = 2; i < argc; i += 2) {
    const auto size = parse_size(argv[i]);
    if (!size) {
      std::cerr << "icon_maker: size '" << argv[i] << "' is not a whole number from 1 to "
                << kLargestIcon << "\n";
      return 2;
    }
    icons.emplace_back(*size, argv[i + 1]);
  }

  std::string error;
  auto picture = read_picture(argv[1], error);
  if (!picture) {
    std::cerr << "icon_maker: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  remove_axes(*picture);
  const auto square = square_around_curve(*picture);
  if (!square) {
    std::cerr << "icon_maker: " << argv[1] << ": no curve in the picture, only background\n";
    return 1;
  }
  for (const auto& [size, path] : icons) {
    if (!write_icon(path, size, scale_to_icon(*picture, *square, size), error)) {
      std::cerr << "icon_maker: " << path << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}
