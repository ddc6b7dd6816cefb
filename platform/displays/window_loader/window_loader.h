// The program's side of the window module: where it looks for hypotrochoid-window.so, and how
// it opens the window through it when the displays are tried in turn. (Asked for by name, the
// window opens through open_window_display, in display.h.)
#pragma once

#include <memory>
#include <string>

#include "platform/displays/display.h"

namespace host {

// Where the module is looked for, in order, for an executable in `executable_directory` (its
// real path, as the system knows it): the installed layout (<prefix>/bin beside
// <prefix>/lib/hypotrochoid), then the build tree, where the module sits beside the program.
// Never the current directory or a search path: a directory the user happens to be in must not
// choose the code the program runs. The prefix is the executable's own folder's parent, not a
// `..` for the system to follow.
inline constexpr const char* window_module_file = "hypotrochoid-window.so";
inline std::string installed_window_module(const std::string& executable_directory) {
  const std::size_t slash = executable_directory.find_last_of('/');
  const std::string prefix =
      slash == std::string::npos ? std::string{} : executable_directory.substr(0, slash);
  return prefix + "/lib/hypotrochoid/" + window_module_file;
}
inline std::string built_window_module(const std::string& executable_directory) {
  return executable_directory + "/" + window_module_file;
}

// The window display as one of the displays tried in turn: null where no window can be had,
// and then `notice` holds the one line the user must hear of even so (a module that is there
// but refused, named with the reason), or nothing (no graphical session, no module installed,
// no desktop reached).
std::unique_ptr<Display> try_window_display(const DisplayStreams& streams, std::string& notice);

}  // namespace host
