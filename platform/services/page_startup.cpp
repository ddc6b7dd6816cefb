// The run-time's start-up in the web page: the page's controls and link parameters stand in for
// the host's environment, the replies they give are standard input read from a file, and the
// page itself is the display. Then the program runs, as on every other host.
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/displays/web/page_display.h"
#include "platform/machine/settings.h"
#include "platform/services/console.h"
#include "platform/services/run_start.h"
#include "platform/system/write_all.h"

// clang-format off
// A setting as the page gives it (HYPOTROCHOID_ADAPTER, ...), or null when it gives none. The
// caller frees the copy.
EM_JS(char*, hypotrochoid_page_setting, (const char* name), {
  const value = Module.page.setting(UTF8ToString(name));
  return value == null ? 0 : allocateUTF8(String(value));
});
// The replies, one a line, as the page's controls or link give them; null to type them.
EM_JS(char*, hypotrochoid_page_replies, (), {
  const replies = Module.page.replies();
  return replies == null ? 0 : allocateUTF8(String(replies));
});
// clang-format on

namespace {

// The page's settings, copied out once, to be read as the environment is.
class PageEnvironment {
 public:
  const char* operator()(const char* name) {
    char* value = hypotrochoid_page_setting(name);
    if (value == nullptr) {
      return nullptr;
    }
    values_.emplace_back(value);
    std::free(value);
    return values_.back().c_str();
  }

 private:
  std::vector<std::string> values_;
};

// Standard input: the replies as a file of their own, read as on the PC; without them nothing,
// as for a program started from a desktop's menu, and the page's keys type the replies.
void open_standard_input() {
  constexpr const char* replies_file = "/tmp/replies";
  std::string replies;
  if (char* given = hypotrochoid_page_replies(); given != nullptr) {
    replies = given;
    std::free(given);
  }
  int input = -1;
  if (!replies.empty()) {
    const int file = open(replies_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file >= 0 && host::write_all(file, replies)) {
      close(file);
      input = open(replies_file, O_RDONLY);
    }
  }
  if (input < 0) {
    input = open("/dev/null", O_RDONLY);
  }
  if (input >= 0 && input != STDIN_FILENO) {
    dup2(input, STDIN_FILENO);
    close(input);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  host::Settings settings;
  std::string error;
  PageEnvironment environment;
  if (!host::read_settings(std::ref(environment), settings, error)) {
    [[maybe_unused]] const bool written = host::write_all(STDERR_FILENO, error + "\n");
    return 2;
  }
  // The page keeps its screenshot in the canvas and saves it under this name.
  settings.screenshot = "hypotrochoid.png";
  open_standard_input();
  runtime::start_run(settings, host::open_page_display());
  // As on every host: a run that returns normally ends with 0.
  program_main(argc, argv);
  pc::exit(0);
}
