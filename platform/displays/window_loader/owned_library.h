// A shared library file that only its rightful owners could have put in place, opened so that it
// can be loaded without a crash, a hang or a swap between the check and the load.
#pragma once

#include <string>

namespace host {

// The file at an absolute path, checked as ssh checks its own files: it is a regular file, and
// it and every folder on its real path are owned by root or by the user running the program and
// may be written by no one else. Symbolic links are followed only where they sit in such a
// folder, and `..` goes back to the folder that was actually entered, so no step leads through
// a folder others may write. The file must also be a whole library: its ELF header and every
// segment it maps lie inside it (a truncated file would otherwise end the program with SIGBUS
// while it loads). Nothing is opened for reading before the checks, so a FIFO or a device at
// the path is never opened.
class OwnedLibrary {
 public:
  explicit OwnedLibrary(const std::string& path);
  ~OwnedLibrary();
  OwnedLibrary(const OwnedLibrary&) = delete;
  OwnedLibrary& operator=(const OwnedLibrary&) = delete;

  // Whether the file passed every check.
  bool usable() const { return readable_ >= 0; }
  // Why it did not, to follow the path and a colon: it names the folder at fault, if it is one.
  const std::string& why_not() const { return why_not_; }
  // A name for the loader that opens the very file that was checked (a /proc/self/fd link),
  // valid while this object lives.
  std::string loadable_name() const;

 private:
  int checked_ = -1;   // the file, as found by the walk (O_PATH)
  int readable_ = -1;  // the same file, opened for reading once it was found safe
  std::string why_not_;
};

}  // namespace host
