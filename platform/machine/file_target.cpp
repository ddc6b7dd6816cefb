/*
 * Walks a path one step at a time through folder descriptors and ends holding an open folder and a
 * last name in it. Steps still to take wait in a queue, and the text of a link goes back into that
 * queue, so links and plain names pass through the same loop. A successful find fills the state
 * that unchanged later compares with a fresh look at the same name, so find must come first.
 */
#include "platform/machine/file_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/system/path_steps.h"

namespace host {
namespace {

// The kernel's rule for links in shared sticky folders (fs.protected_symlinks): such a link is
// followed only by its owner, or when the folder's owner made it.
bool may_follow(int folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) {
    return true;
  }
  struct stat status {};
  // A folder that cannot be examined counts as a refusal.
  if (::fstat(folder, &status) != 0) {
    return false;
  }
  // Both bits are needed: a folder of mode 1777 is shared, while 0777 or 1755 is not, and links
  // there are followed whoever made them.
  const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  return !shared || status.st_uid == link.st_uid;
}

bool fail(std::string& error, int error_number) {
  error = std::strerror(error_number);
  return false;
}

}  // namespace

FileTarget::~FileTarget() {
  if (folder_ >= 0) {
    ::close(folder_);
  }
}

bool FileTarget::find(const std::string& path, std::string& error) {
  if (path.empty()) {
    return fail(error, ENOENT);
  }
  Descriptor here{::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (here.get() < 0) {
    return fail(error, errno);
  }
  std::deque<std::string> steps;
  prepend_steps(path, steps);
  // A name that ends in a slash names a folder, whatever it is.
  bool folder_named = path.back() == '/';
  int links = 0;
  while (!steps.empty()) {
    const std::string step = std::move(steps.front());
    steps.pop_front();
    const bool last = steps.empty();
    if (step == "." || step == "..") {
      if (last) {
        return fail(error, EISDIR);
      }
      if (step == "..") {
        here.reset(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (here.get() < 0) {
          return fail(error, errno);
        }
      }
      continue;
    }
    struct stat status {};
    if (::fstatat(here.get(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      // Only the last step may be missing: with folder a present, "a/b" gives folder a and name b,
      // while "a/b/" fails with ENOENT.
      if (errno == ENOENT && last && !folder_named) {
        folder_ = here.release();
        name_ = step;
        exists_ = false;
        return true;
      }
      return fail(error, errno);
    }
    if (S_ISLNK(status.st_mode)) {
      if (!may_follow(here.get(), status)) {
        error = "a link another user made in a shared folder, not followed";
        return false;
      }
      // Counted over the whole walk, so links that lead to each other end in ELOOP.
      if (++links > most_links_followed) {
        return fail(error, ELOOP);
      }
      std::string text;
      int error_number = 0;
      if (!read_link(here.get(), step, text, error_number)) {
        return fail(error, error_number);
      }
      // A relative link goes on from the folder that holds it, so the descriptor is replaced only
      // for an absolute one.
      if (text.front() == '/') {
        here.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (here.get() < 0) {
          return fail(error, errno);
        }
      }
      folder_named |= last && text.back() == '/';
      prepend_steps(text, steps);
      continue;
    }
    if (last) {
      if (folder_named) {
        return fail(error, S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR);
      }
      folder_ = here.release();
      name_ = step;
      exists_ = true;
      status_ = status;
      return true;
    }
    // The step was no link when examined; if it has become one since, O_NOFOLLOW with O_DIRECTORY
    // makes the open fail.
    here.reset(::openat(here.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (here.get() < 0) {
      return fail(error, errno);
    }
  }
  return fail(error, EISDIR);
}

bool FileTarget::unchanged(std::string& error) const {
  struct stat now {};
  const bool there = ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) {
    return fail(error, errno);
  }
  // Device and inode together identify a file, so new contents or permissions alone do not count
  // as a change.
  if (there != exists_ ||
      (there && (now.st_dev != status_.st_dev || now.st_ino != status_.st_ino))) {
    error = "the name was given to another file while the picture was written";
    return false;
  }
  return true;
}

}  // namespace host
