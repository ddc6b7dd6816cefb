// How the program opens its window module: only with a graphical session, and only from its
// own installed or built place. The end-to-end cases in window_test.py load it for real.
#include "platform/displays/window_loader/window_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test, and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool module_mapped() {
  std::ifstream maps{"/proc/self/maps"};
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(host::window_module_file) != std::string::npos) {
      return true;
    }
  }
  return false;
}

const host::DisplayStreams no_streams{-1, false, -1};

TEST(WindowModule, NotLoadedWithoutAGraphicalSession) {
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    const ScopedVariable x11{"DISPLAY", empty};
    const ScopedVariable wayland{"WAYLAND_DISPLAY", empty};
    std::string why_not;
    EXPECT_EQ(host::open_window_display(no_streams, why_not), nullptr);
    EXPECT_EQ(why_not,
              "hypotrochoid: no window: no graphical session (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set)");
    std::string notice;
    EXPECT_EQ(host::try_window_display(no_streams, notice), nullptr);
    EXPECT_EQ(notice, "");
    EXPECT_FALSE(module_mapped());
  }
}

// This test program is built away from the module (in tests/window, with no lib/ beside it), so
// it finds none, and says every place it looked in: the lib/ beside the program's own folder
// (not through a `..`), then the program's own folder. Tried in turn, it says nothing.
TEST(WindowModule, AMissingModuleIsTheReason) {
  const std::filesystem::path directory =
      std::filesystem::read_symlink("/proc/self/exe").parent_path();
  ASSERT_FALSE(std::filesystem::exists(directory / host::window_module_file));
  const ScopedVariable x11{"DISPLAY", ":999"};
  std::string why_not;
  EXPECT_EQ(host::open_window_display(no_streams, why_not), nullptr);
  EXPECT_EQ(why_not, "hypotrochoid: no window: " + directory.parent_path().string() +
                         "/lib/hypotrochoid/hypotrochoid-window.so and " + directory.string() +
                         "/hypotrochoid-window.so: No such file or directory");
  std::string notice;
  EXPECT_EQ(host::try_window_display(no_streams, notice), nullptr);
  EXPECT_EQ(notice, "");
  EXPECT_FALSE(module_mapped());
}

}  // namespace
