// What `--help` and `--version` print: the program, its two questions, the settings and the exit
// statuses, and its version.
#pragma once

#include <string>

namespace host {

// The usage text, lines of at most 80 columns, ending in a line end. Each setting with a set of
// values lists them from their own table, a row a line: the value from the fifth column, what it
// is from the twenty-eighth.
std::string usage_text();

// "hypotrochoid VERSION\n", VERSION being the build's (HYPOTROCHOID_VERSION).
std::string version_text();

}  // namespace host
