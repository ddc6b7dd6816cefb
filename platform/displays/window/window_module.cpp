// The window display as the program opens it: from the window module installed with the
// program (or built beside it), only if no one but root or the running user could have put it
// there, and only where a graphical session is reachable, so that a run on a console or a
// terminal loads no window library.
#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/displays/display.h"
#include "platform/displays/window/owned_library.h"
#include "platform/displays/window/window_module.h"

namespace host {
namespace {

bool variable_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Where the running program's file is, as the system knows it, whatever directory it was
// started from or by what name.
std::string executable_directory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string{} : executable.parent_path().string();
}

// The first of the module's places that holds one that may and can be loaded; null, with the
// reason the first one there could not, when none does. A module is loaded only through the
// descriptor of the file that was checked, so nothing put in its place meanwhile is.
void* load_window_module(std::string& failure) {
  const std::string directory = executable_directory();
  if (directory.empty()) {
    failure = "cannot tell where the program is installed (/proc/self/exe)";
    return nullptr;
  }
  const std::string places[] = {installed_window_module(directory), built_window_module(directory)};
  for (const std::string& place : places) {
    struct stat status {};
    if (::stat(place.c_str(), &status) != 0 && errno == ENOENT) {
      continue;
    }
    const OwnedLibrary library{place};
    if (!library.usable()) {
      if (failure.empty()) {
        failure = place + ": " + library.why_not();
      }
      continue;
    }
    if (void* module = ::dlopen(library.loadable_name().c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return module;
    }
    if (failure.empty()) {
      // The loader names the file by its descriptor: the place says more.
      std::string said = ::dlerror();
      const std::string name = library.loadable_name() + ": ";
      if (said.rfind(name, 0) == 0) {
        said.erase(0, name.size());
      }
      failure = place;
      failure += ": ";
      failure += said;
    }
  }
  if (failure.empty()) {
    failure = places[0] + ": " + std::strerror(ENOENT);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Display> open_window_display(const DisplayStreams& streams, std::string& why_not) {
  if (!variable_set("DISPLAY") && !variable_set("WAYLAND_DISPLAY")) {
    why_not =
        "hypotrochoid: no window: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY "
        "is set)";
    return nullptr;
  }
  std::string failure;
  void* module = load_window_module(failure);
  if (module == nullptr) {
    why_not = "hypotrochoid: no window: " + failure;
    return nullptr;
  }
  auto* open = reinterpret_cast<OpenWindowModule>(::dlsym(module, window_module_entry));
  if (open == nullptr) {
    why_not = std::string{"hypotrochoid: no window: "} + ::dlerror();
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

}  // namespace host
