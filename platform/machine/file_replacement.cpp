#include "platform/machine/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/machine/breaks.h"

namespace host {
namespace {

// The longest file name the system takes in any directory it allows.
constexpr std::size_t longest_name = 255;

// The temporary file being written, for a break's timer to remove: its directory and name.
struct Unfinished {
  volatile std::sig_atomic_t present = 0;
  int directory = -1;
  std::array<char, longest_name + 1> name{};
};
Unfinished unfinished;

std::string reason(int error_number) {
  return std::strerror(error_number);
}

// Only a regular file that the user may write is replaced.
bool replaceable(const FileTarget& target, std::string& error) {
  if (!target.exists()) {
    return true;
  }
  const mode_t type = target.status().st_mode & S_IFMT;
  switch (type) {
    case S_IFREG:
      if (faccessat(target.folder(), target.name().c_str(), W_OK,
                    AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        error = reason(errno);
        return false;
      }
      return true;
    case S_IFDIR:
      error = reason(EISDIR);
      return false;
    case S_IFCHR:
    case S_IFBLK:
      error = "a device, not a regular file";
      return false;
    case S_IFIFO:
      error = "a FIFO, not a regular file";
      return false;
    case S_IFSOCK:
      error = "a socket, not a regular file";
      return false;
    default:
      error = "not a regular file";
      return false;
  }
}

// A name for the temporary file that the directory takes: the file's own name with a
// random ending, or a short name of its own where that would be too long.
std::string temporary_name(const std::string& name, std::size_t longest, std::mt19937& random) {
  static constexpr std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t random_letters = 6;
  std::string temporary = name.size() + 1 + random_letters <= longest ? name + "." : ".shot.";
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  for (std::size_t i = 0; i < random_letters; ++i) {
    temporary += letters[pick(random)];
  }
  return temporary;
}

// A new, private file in `directory`, recorded as unfinished before a break can come between.
int create_temporary(int directory, const std::string& name, std::string& temporary,
                     std::string& error) {
  long longest = fpathconf(directory, _PC_NAME_MAX);
  if (longest <= 0 || static_cast<std::size_t>(longest) > longest_name) {
    longest = longest_name;
  }
  std::random_device seed;
  std::mt19937 random{seed()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_name(name, static_cast<std::size_t>(longest), random);
    const BreaksHeld held;
    const int fd = openat(directory, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      unfinished.directory = directory;
      std::memcpy(unfinished.name.data(), temporary.c_str(), temporary.size() + 1);
      unfinished.present = 1;
      return fd;
    }
    if (errno != EEXIST) {
      error = reason(errno);
      return -1;
    }
  }
  error = reason(EEXIST);
  return -1;
}

bool write_file(int fd, std::span<const unsigned char> bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      error = reason(written < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The permissions the new file takes: those of the file it replaces, or those of any new file.
void set_permissions(int fd, const FileTarget& target) {
  if (target.exists()) {
    const struct stat& status = target.status();
    // Owner first: a change of owner clears permission bits.
    if (fchown(fd, status.st_uid, status.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), status.st_gid);
    }
    fchmod(fd, status.st_mode & 0777);
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
}

}  // namespace

bool FileReplacement::find(const std::string& path, std::string& error) {
  return target_.find(path, error) && replaceable(target_, error);
}

bool FileReplacement::write(std::span<const unsigned char> bytes, std::string& error) {
  std::string temporary;
  const int fd = create_temporary(target_.folder(), target_.name(), temporary, error);
  if (fd < 0) {
    return false;
  }
  set_permissions(fd, target_);
  bool written = write_file(fd, bytes, error);
  if (close(fd) != 0 && written) {
    error = reason(errno);
    written = false;
  }
  // The name may have become something else meanwhile; it is checked again just before.
  if (written && (!target_.unchanged(error) || !replaceable(target_, error))) {
    written = false;
  }
  // The file takes its name, or is removed, before a break's timer could look for it.
  const BreaksHeld held;
  if (written && renameat(target_.folder(), temporary.c_str(), target_.folder(),
                          target_.name().c_str()) != 0) {
    error = reason(errno);
    written = false;
  }
  if (!written) {
    unlinkat(target_.folder(), temporary.c_str(), 0);
  }
  unfinished.present = 0;
  return written;
}

void remove_unfinished_replacement() noexcept {
  if (unfinished.present) {
    unfinished.present = 0;
    unlinkat(unfinished.directory, unfinished.name.data(), 0);
  }
}

}  // namespace host
