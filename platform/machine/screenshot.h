// Screenshots: the screen as a PNG, one image pixel per screen pixel in the palette's colours.
#pragma once

#include <string>

namespace host {

class Screen;

// Writes the picture whole or not at all: into a temporary file beside `path`, then renamed
// over it. False, with the reason in `error`, when it cannot be written.
bool write_screenshot(const Screen& screen, const std::string& path, std::string& error);

}  // namespace host
