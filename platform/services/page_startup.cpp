// The run-time's start-up in the web page: the page's controls and link parameters stand in for
// the host's environment, the replies they give are standard input read from a file, and the
// page itself is the display. Then the program runs, as on every other host.
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/displays/web/page_display.h"
#include "platform/machine/adapter.h"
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
// The replies as the page's controls or link give them, comma-separated; null to type them.
EM_JS(char*, hypotrochoid_page_replies, (), {
  const replies = Module.page.replies();
  return replies == null ? 0 : allocateUTF8(String(replies));
});
// The adapters the settings take, for the page's menu: one a line, the name, a tab, and what
// it shows.
EM_JS(void, hypotrochoid_page_adapters, (const char* rows), {
  Module.page.adapters(UTF8ToString(rows));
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

// The adapters as the page's menu lists them: each adapter's own row, its name checked against
// the settings' reader, so that the menu never offers a name it refuses.
std::string adapter_rows() {
  std::string rows;
  for (const host::AdapterDescription& adapter : host::adapters()) {
    host::Settings settings;
    std::string error;
    const std::string name{adapter.name};
    const auto only_adapter = [&name](const char* variable) -> const char* {
      return std::string_view{variable} == "HYPOTROCHOID_ADAPTER" ? name.c_str() : nullptr;
    };
    if (!host::read_settings(only_adapter, settings, error) ||
        settings.adapter != adapter.adapter) {
      continue;
    }
    std::string modes;
    for (const host::AdapterMode& mode : adapter.modes) {
      modes += modes.empty() ? "modes " : ", ";
      modes += std::to_string(mode.screen.number);
      // Mode 4 has 4 colours on every adapter; a 640-wide mode with 4 is worth saying.
      if (mode.screen.colours != 16 && mode.screen.width == 640) {
        modes += " in " + std::to_string(mode.screen.colours) + " colours";
      }
    }
    rows += name;
    rows += '\t';
    rows += modes.empty() ? "no graphics: Mode not supported" : modes;
    rows += '\n';
  }
  return rows;
}

// The replies as a file, one a line: the link's commas are its line ends. A reply cannot hold a
// line end of its own (it would be read as two); such a value is refused as a setting is.
bool replies_file(std::string_view given, std::string& file, std::string& error) {
  if (given.find_first_of("\r\n") != std::string_view::npos) {
    error = "hypotrochoid: unknown value '";
    error += given;
    error += "' of replies; accepted: the replies, comma-separated, without line ends";
    return false;
  }
  file.reserve(given.size() + 2);
  for (const char c : given) {
    file += c == ',' ? '\n' : c;
  }
  file += '\n';
  return true;
}

// Standard input: the replies as a file of their own, read as on the PC; without them nothing,
// as for a program started from a desktop's menu, and the page's keys type the replies.
void open_standard_input(const std::string& replies) {
  constexpr const char* path = "/tmp/replies";
  int input = -1;
  if (!replies.empty()) {
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file >= 0 && host::write_all(file, replies)) {
      close(file);
      input = open(path, O_RDONLY);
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
  hypotrochoid_page_adapters(adapter_rows().c_str());
  host::Settings settings;
  std::string error;
  PageEnvironment environment;
  std::string replies;
  bool taken = host::read_settings(std::ref(environment), settings, error);
  if (char* given = hypotrochoid_page_replies(); given != nullptr) {
    taken = taken && replies_file(given, replies, error);
    std::free(given);
  }
  if (!taken) {
    [[maybe_unused]] const bool written = host::write_all(STDERR_FILENO, error + "\n");
    return 2;
  }
  // The page keeps its screenshot in the canvas, and a recording as a file of its own, and names
  // each when it saves it. A recording is asked for by any value, as natively by any name.
  settings.screenshot = "hypotrochoid.png";
  if (!settings.recording.empty()) {
    settings.recording = "hypotrochoid.gif";
  }
  open_standard_input(replies);
  runtime::start_run(settings, host::open_page_display());
  // As on every host: a run that returns normally ends with 0.
  program_main(argc, argv);
  pc::exit(0);
}
