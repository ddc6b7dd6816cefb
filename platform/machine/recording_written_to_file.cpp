// The native program's recording: a GIF file that replaces whatever the name held, or nothing,
// by the same rules as the screenshot's.
#include "platform/machine/file_replacement.h"
#include "platform/machine/recording_writer.h"

namespace host {

bool recording_name_takes_file(const std::string& path, std::string& error) {
  FileReplacement file;
  return file.find(path, error);
}

bool write_recording(const std::string& path, std::span<const unsigned char> file,
                     std::string& error) {
  FileReplacement replacement;
  return replacement.find(path, error) && replacement.write(file, error);
}

}  // namespace host
