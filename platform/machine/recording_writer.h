// A recording written: the moving picture put where the user asked for it. The native program
// writes it as a file (recording_written_to_file.cpp); the web page has no files and keeps it
// to offer it for saving (recording_kept_by_page.cpp).
#pragma once

#include <span>
#include <string>

namespace host {

// Whether `path` can take a recording, asked as one starts so that a name that cannot is told
// at once rather than after the whole plot. False, with the reason in `error`, when it cannot.
bool recording_name_takes_file(const std::string& path, std::string& error);

// Writes the recording whole or not at all, under the name that `path` gives. False, with the
// reason in `error`, when nothing was written.
bool write_recording(const std::string& path, std::span<const unsigned char> file,
                     std::string& error);

}  // namespace host
