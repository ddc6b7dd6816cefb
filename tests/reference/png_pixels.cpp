// Reads a screenshot with libpng and writes its pixels for the whole-screen tests' Python side:
// "<width> <height>\n" and then width * height RGB triples, row after row, to the output file.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/png_reader.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png OUTPUT\n", argv[0]);
    return 2;
  }
  const testing_support::Picture picture = testing_support::read_png(argv[1]);
  if (picture.width == 0) {
    std::fprintf(stderr, "%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary);
  output << picture.width << ' ' << picture.height << '\n';
  for (const std::uint32_t rgb : picture.rgb) {
    const char triple[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                            static_cast<char>(rgb)};
    output.write(triple, sizeof triple);
  }
  output.close();
  if (!output) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
