// The window display as the program opens it: from the window module installed with the
// program (or built beside it), and only where a graphical session is reachable, so that a run
// on a console or a terminal loads no window library.
#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/displays/display.h"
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

// The first of the module's places that holds one that loads; null, with dlerror's text, when
// none does.
void* load_window_module(std::string& failure) {
  const std::string directory = executable_directory();
  if (directory.empty()) {
    failure = "cannot tell where the program is installed (/proc/self/exe)";
    return nullptr;
  }
  const std::string places[] = {installed_window_module(directory), built_window_module(directory)};
  for (const std::string& place : places) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
      continue;
    }
    if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return module;
    }
    if (failure.empty()) {
      failure = ::dlerror();
    }
  }
  if (failure.empty()) {
    // None is there: the loader's own words say where an installed one was looked for.
    if (void* module = ::dlopen(places[0].c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return module;  // it has just been installed
    }
    failure = ::dlerror();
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
