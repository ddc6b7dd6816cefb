// The native program's screenshot: a PNG file that replaces whatever the name held, or nothing.
#include <string>
#include <vector>

#include "platform/machine/file_replacement.h"
#include "platform/machine/png_encoding.h"
#include "platform/machine/screenshot_writer.h"

namespace host {

bool write_screenshot(const Screen& screen, const std::string& path, std::string& error) {
  // Where it goes is checked before the picture is encoded: a name that cannot be written costs
  // no encoding.
  FileReplacement file;
  std::vector<unsigned char> png;
  return file.find(path, error) && encode_png(screen, png, error) && file.write(png, error);
}

}  // namespace host
