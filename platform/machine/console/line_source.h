// Where standard input's blocks come from: the stream itself, or a line typed on the display's
// own keyboard.
#pragma once

#include <cstddef>
#include <span>

namespace host {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // Fills the start of `block`, waiting as long as it takes; 0 once input has ended.
  virtual std::size_t read_block(std::span<char> block) = 0;
};

}  // namespace host
