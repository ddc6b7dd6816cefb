// A whole file written under a name the user gave, or nothing written at all: into a temporary
// file beside the one the name leads to, then renamed over it. For any file the program writes
// whole to such a name (a screenshot, say). One is written at a time: a break's clean-up knows
// of one temporary file, the one being written now.
#pragma once

#include <span>
#include <string>

#include "platform/machine/file_target.h"

namespace host {

class FileReplacement {
 public:
  // Finds where `path` leads, as FileTarget does: a symbolic link is followed to the file it
  // names where the kernel would follow it (never one another user planted in a shared sticky
  // folder). Only a regular file that the user may write is replaced; a directory, a device, a
  // FIFO or a socket is left alone. False, with the reason in `error`, when the name leads to
  // nothing that may be replaced.
  bool find(const std::string& path, std::string& error);

  // After `find`: writes `bytes` as the whole file under the name, keeping the permissions and,
  // where it can, the owner of the file it replaces. The name is checked again just before it
  // is taken over, since it may have been given to another file meanwhile. False, with the reason
  // in `error`, when nothing was written: the name then holds what it held.
  bool write(std::span<const unsigned char> bytes, std::string& error);

 private:
  FileTarget target_;
};

// Removes the temporary file of a replacement that is being written, if there is one. Safe in a
// signal handler.
void remove_unfinished_replacement() noexcept;

}  // namespace host
