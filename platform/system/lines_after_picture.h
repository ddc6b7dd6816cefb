// The lines owed to the terminal's normal screen: what was written while the picture covered it
// would be lost with the picture, so it waits for the normal screen, whose scrollback keeps it.
// Two kinds come here: the host's own lines, held whole while the alternate screen is up, and
// what standard error showed only in the picture, of which a screenful is kept until the run
// ends. They go out in that order.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/last_lines.h"

namespace host {

class LinesAfterPicture {
 public:
  // Forgets everything owed: a new run.
  void clear();

  // A host's line for `fd`, held until `write_held`.
  void hold(int fd, std::string_view line);
  // Writes the host's lines held so far: the normal screen is back.
  void write_held();

  // Bytes for standard error, `fd`, that only the picture showed.
  void keep_shown_only_in_picture(int fd, std::string_view bytes);

  // Writes everything owed, once the normal screen is back at the run's end: the host's lines,
  // then the last screenful of what standard error showed only in the picture, less the row the
  // shell's prompt takes after it.
  void write_owed();

 private:
  int held_fd_ = -1;
  std::string held_;
  int shown_only_in_picture_fd_ = -1;
  LastLines shown_only_in_picture_;
};

}  // namespace host
