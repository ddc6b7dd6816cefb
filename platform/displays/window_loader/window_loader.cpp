// The window display as the program opens it: from the window module installed with the
// program (or built beside it), only if no one but root or the running user could have put it
// there, and only where a graphical session is reachable, so that a run on a console or a
// terminal loads no window library.
#include "platform/displays/window_loader/window_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/displays/display.h"
#include "platform/displays/window/window_module.h"
#include "platform/displays/window_loader/owned_library.h"

namespace host {
namespace {

constexpr const char* no_window = "hypotrochoid: no window: ";

bool variable_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool graphical_session() {
  return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY");
}

// Where the running program's file is, as the system knows it, whatever directory it was
// started from or by what name.
std::string executable_directory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string{} : executable.parent_path().string();
}

// What the search of the module's places came to.
struct Search {
  void* module = nullptr;  // loaded, when one was
  // "<place>: <why>" for the first module found there that could not be loaded, or why the
  // places themselves could not be told.
  std::string refused;
  std::vector<std::string> places;  // every place looked in
};

// The place and the loader's words for why the file it was handed cannot be loaded.
std::string load_failure(const std::string& place, const OwnedLibrary& library) {
  // The loader names the file by its descriptor: the place says more.
  std::string said = ::dlerror();
  const std::string name = library.loadable_name() + ": ";
  if (said.rfind(name, 0) == 0) {
    said.erase(0, name.size());
  }
  return place + ": " + said;
}

// The first of the module's places that holds one that may and can be loaded. A module is
// loaded only through the descriptor of the file that was checked, so nothing put in its place
// meanwhile is.
Search load_window_module() {
  Search search;
  const std::string directory = executable_directory();
  if (directory.empty()) {
    search.refused = "cannot tell where the program is installed (/proc/self/exe)";
    return search;
  }
  search.places = {installed_window_module(directory), built_window_module(directory)};
  for (const std::string& place : search.places) {
    struct stat status {};
    if (::stat(place.c_str(), &status) != 0 && errno == ENOENT) {
      continue;
    }
    const OwnedLibrary library{place};
    if (!library.usable()) {
      if (search.refused.empty()) {
        search.refused = place + ": " + library.why_not();
      }
      continue;
    }
    if (void* module = ::dlopen(library.loadable_name().c_str(), RTLD_NOW | RTLD_LOCAL)) {
      search.module = module;
      return search;
    }
    if (search.refused.empty()) {
      search.refused = load_failure(place, library);
    }
  }
  return search;
}

// "A and B: No such file or directory", for every place looked in.
std::string none_found(const std::vector<std::string>& places) {
  std::string said;
  for (std::size_t i = 0; i < places.size(); ++i) {
    said += i == 0 ? "" : (i + 1 == places.size() ? " and " : ", ");
    said += places[i];
  }
  return said + ": " + std::strerror(ENOENT);
}

// The window display made by the module's entry, or null with the module's reason, or the
// module's own fault (it has no entry) in `refused`.
std::unique_ptr<Display> open_through(void* module, const DisplayStreams& streams,
                                      std::string& why_not, std::string& refused) {
  auto* open = reinterpret_cast<OpenWindowModule>(::dlsym(module, window_module_entry));
  if (open == nullptr) {
    refused = no_window + std::string{::dlerror()};
    ::dlclose(module);
    return nullptr;
  }
  // The module stays loaded for the rest of the run, whether or not a window could be had: once
  // SDL has started, what it leaves behind (a display connection's handlers, a driver's
  // threads) may still run its code.
  std::array<char, window_module_reason_size> reason{};
  std::unique_ptr<Display> display{open(&streams, reason.data(), reason.size())};
  if (!display) {
    reason.back() = '\0';
    why_not = reason.data();
  }
  return display;
}

}  // namespace

std::unique_ptr<Display> open_window_display(const DisplayStreams& streams, std::string& why_not) {
  if (!graphical_session()) {
    why_not = std::string{no_window} +
              "no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  const Search search = load_window_module();
  if (search.module == nullptr) {
    why_not = no_window + (search.refused.empty() ? none_found(search.places) : search.refused);
    return nullptr;
  }
  std::string refused;
  std::unique_ptr<Display> display = open_through(search.module, streams, why_not, refused);
  if (!refused.empty()) {
    why_not = refused;
  }
  return display;
}

std::unique_ptr<Display> try_window_display(const DisplayStreams& streams, std::string& notice) {
  if (!graphical_session()) {
    return nullptr;
  }
  const Search search = load_window_module();
  if (search.module == nullptr) {
    if (!search.refused.empty() && !search.places.empty()) {
      notice = no_window + search.refused;
    }
    return nullptr;
  }
  // The module's own reasons (the desktop not reached, say) are those of a window that cannot
  // be had here, which the choice in turn passes over in silence.
  std::string why_not;
  return open_through(search.module, streams, why_not, notice);
}

}  // namespace host
