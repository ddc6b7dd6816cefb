// What `--help` and `--version` print: the program, its two questions, the settings and the exit
// statuses, and its version.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The usage text, lines of at most 80 columns, ending in a line end.
std::string_view usage_text();

// "hypotrochoid VERSION\n", VERSION being the build's (HYPOTROCHOID_VERSION).
std::string version_text();

}  // namespace host
