// The run's screenshots, and when one is written: whenever one is asked for while a graphics mode
// is set, if the settings name a file. A file that cannot be written is reported once a run.
#pragma once

#include <string>
#include <utility>

namespace host {

class HostLines;
class Screen;

class ScreenshotTaker {
 public:
  // No screenshots when `path` is empty.
  ScreenshotTaker(const Screen& screen, std::string path, HostLines& lines)
      : screen_(screen), path_(std::move(path)), lines_(lines) {}

  void take();

 private:
  const Screen& screen_;
  std::string path_;
  HostLines& lines_;
  bool failure_reported_ = false;
};

}  // namespace host
