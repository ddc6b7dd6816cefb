#include "platform/display.h"

namespace host {

std::unique_ptr<Display> open_terminal_display(const DisplayStreams& streams,
                                               std::string& why_not) {
  if (!streams.input_terminal || !streams.output_terminal) {
    why_not = "hypotrochoid: no terminal: standard input and output are not both terminals";
    return nullptr;
  }
  why_not = "hypotrochoid: no terminal: not built yet";
  return nullptr;
}

}  // namespace host
