// The host's own lines (a display that cannot be had, a screenshot not written): one line each on
// standard error; on a terminal that shows the picture they wait for the normal screen, where
// they stay.
#pragma once

#include <string>

namespace host {

class Terminal;

class HostLines {
 public:
  HostLines(Terminal& terminal, int error, bool error_terminal)
      : terminal_(terminal), error_(error), error_terminal_(error_terminal) {}

  void write(const std::string& line);

 private:
  Terminal& terminal_;
  int error_;
  bool error_terminal_;
};

}  // namespace host
