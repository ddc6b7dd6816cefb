// The screen as a PNG: one image pixel per screen pixel, in the palette's colours, 8-bit RGB.
#pragma once

#include <string>
#include <vector>

namespace host {

class Screen;

// The PNG's bytes in `png`; false, with the reason in `error`, when it could not be made.
bool encode_png(const Screen& screen, std::vector<unsigned char>& png, std::string& error);

}  // namespace host
