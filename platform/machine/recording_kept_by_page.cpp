// The web page's recording: the finished GIF is handed to the page, which offers it for saving
// once the program ends. The page has no files to write; every name takes a recording, and
// `path` is the name it saves under.
#include <emscripten/emscripten.h>

#include "platform/machine/recording_writer.h"

// clang-format off
// A copy, so that the file outlives the module's memory.
EM_JS(void, hypotrochoid_page_keep_recording, (const unsigned char* file, int size), {
  Module.page.keepRecording(HEAPU8.slice(file, file + size));
});
// clang-format on

namespace host {

bool recording_name_takes_file(const std::string& /*path*/, std::string& /*error*/) {
  return true;
}

bool write_recording(const std::string& /*path*/, std::span<const unsigned char> file,
                     std::string& /*error*/) {
  hypotrochoid_page_keep_recording(file.data(), static_cast<int>(file.size()));
  return true;
}

}  // namespace host
