// Screenshots: the screen as a PNG, one image pixel per screen pixel in the palette's colours.
#pragma once

#include <string>

namespace host {

class Screen;

// Writes the picture whole or not at all: into a temporary file beside the file that `path`
// names, then renamed over it. A symbolic link is followed to the file it names where the
// kernel would follow it (never one another user planted in a shared sticky folder); only a
// regular file that the user may write is replaced, keeping its permissions and, where it can,
// its owner; a directory, a device, a FIFO or a socket is left alone. False, with the reason in
// `error`, when nothing was written.
bool write_screenshot(const Screen& screen, const std::string& path, std::string& error);

// Removes the temporary file of a screenshot that is being written, if there is one. Safe in a
// signal handler.
void remove_unfinished_screenshot() noexcept;

}  // namespace host
