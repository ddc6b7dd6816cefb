// A screenshot written: the picture on the screen put where the user asked for it. The native
// program writes it as a PNG file (screenshot_written_to_file.cpp); the web page has no files and
// keeps it in its canvas instead, to save it when asked (screenshot_kept_by_page.cpp).
#pragma once

#include <string>

namespace host {

class Screen;

// Writes the picture whole or not at all, under the name that `path` gives. False, with the
// reason in `error`, when nothing was written.
bool write_screenshot(const Screen& screen, const std::string& path, std::string& error);

}  // namespace host
