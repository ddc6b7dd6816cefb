// Where a file the user names goes: the folder and the name in it that a file name leads to,
// found as the kernel follows names, one step at a time through open folders, so that nothing
// read along the way can be swapped before the file takes its place.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host {

class FileTarget {
 public:
  FileTarget() = default;
  ~FileTarget();
  FileTarget(const FileTarget&) = delete;
  FileTarget& operator=(const FileTarget&) = delete;

  // Follows `path` as the kernel would for this user: `..` is the parent of the folder reached,
  // a symbolic link is read where it lies and followed from there, at most 40 of them, and a
  // folder that may not be searched stops the walk. A link in a folder that everyone may write
  // and that is sticky (/tmp) is followed only if its owner is this user or the folder's, as
  // fs.protected_symlinks has the kernel do, whether or not that setting is on. False, with the
  // reason in `error`, when the name leads nowhere a file could be.
  bool find(const std::string& path, std::string& error);

  // The folder that holds the file (a descriptor to use with the *at calls) and its name there.
  int folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Whether a file is there now, and what it is.
  bool exists() const { return exists_; }
  const struct stat& status() const { return status_; }

  // Whether the name in the folder still holds what `find` saw there (the same file, or still
  // none), and the reason when not.
  bool unchanged(std::string& error) const;

 private:
  int folder_ = -1;
  std::string name_;
  bool exists_ = false;
  struct stat status_ {};
};

}  // namespace host
