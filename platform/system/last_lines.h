// The last lines of a stream of bytes: what a terminal's screen would still show of them, to be
// written again where they are kept (the scrollback) once what hid them has gone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class LastLines {
 public:
  // At most this many lines are kept; a screen has fewer.
  static constexpr std::size_t kept_lines = 500;
  static constexpr std::size_t kept_bytes = kept_lines * 256;

  void add(std::string_view bytes) {
    text_ += bytes;
    lines_ += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // Trimmed now and then, so that a storm of lines costs little each.
    if (lines_ > 2 * kept_lines || text_.size() > 2 * kept_bytes) {
      text_ = std::string{last(kept_lines)};
      if (text_.size() > kept_bytes) {
        text_.erase(0, text_.size() - kept_bytes);
      }
      lines_ = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n'));
    }
  }

  // The last `count` lines, the unfinished one after them included.
  std::string_view last(std::size_t count) const {
    const std::string_view text{text_};
    std::size_t start = text.size();
    // A line is counted by the line feed that ends it; the text's own last one ends the last.
    std::size_t ends = text.ends_with('\n') ? count + 1 : count;
    while (start > 0 && ends > 0) {
      const std::size_t feed = text.rfind('\n', start - 1);
      if (feed == std::string_view::npos) {
        return text;
      }
      if (--ends == 0) {
        return text.substr(feed + 1);
      }
      start = feed;
    }
    return text.substr(start);
  }

  bool empty() const { return text_.empty(); }
  void clear() {
    text_.clear();
    lines_ = 0;
  }

 private:
  std::string text_;
  std::size_t lines_ = 0;
};

}  // namespace host
