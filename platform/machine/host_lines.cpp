/*
 * Ends each line with a newline and routes it by whether standard error is a terminal.
 */
#include "platform/machine/host_lines.h"

#include "platform/system/terminal.h"
#include "platform/system/write_all.h"

namespace host {

void HostLines::write(const std::string& line) {
  if (error_terminal_) {
    terminal_.write_line_after_picture(error_, line + "\n");
  } else {
    write_all(error_, line + "\n");
  }
}

}  // namespace host
