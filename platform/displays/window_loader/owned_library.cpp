#include "platform/displays/window_loader/owned_library.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/system/path_steps.h"

namespace host {
namespace {

std::string octal(mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
  return text.data();
}

bool owned_by_root_or_user(const struct stat& status) {
  return status.st_uid == 0 || status.st_uid == ::geteuid();
}

// Why a file or folder that root or the running user must own, and no one else may write, is
// not such; empty when it is. A sticky folder (as /tmp) may be open to all: no one else can
// rename or remove what it holds that is not theirs, and each entry passed through is checked
// in turn.
std::string why_not_owned(const struct stat& status, const std::string& what) {
  if (!owned_by_root_or_user(status)) {
    return what + " is owned by user " + std::to_string(status.st_uid) +
           ", neither root nor the user running the program";
  }
  const bool sticky_folder = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_folder) {
    return what + " may be written by others than its owner (mode " + octal(status.st_mode) + ")";
  }
  return {};
}

const char* kind_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a directory";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    default:
      return "a special file";
  }
}

// The folders entered so far, from the root down, with their real names.
struct Walk {
  std::vector<Descriptor> folders;
  std::vector<std::string> names;

  int here() const { return folders.back().get(); }
  std::string path_of(const std::string& name) const {
    std::string path;
    for (const std::string& folder : names) {
      path += "/" + folder;
    }
    return path + "/" + name;
  }
};

// Enters the root, checked; false, with the reason, when it is not safe.
bool enter_root(Walk& walk, std::string& why_not) {
  walk.folders.clear();
  walk.names.clear();
  Descriptor root{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  struct stat status {};
  if (root.get() < 0 || ::fstat(root.get(), &status) != 0) {
    why_not = std::string{"the folder /: "} + std::strerror(errno);
    return false;
  }
  why_not = why_not_owned(status, "the folder /");
  walk.folders.push_back(std::move(root));
  return why_not.empty();
}

// The checked file at the end of `path`, as an O_PATH descriptor; -1, with the reason (which
// names the folder at fault, if it is one).
int find_owned_file(const std::string& path, std::string& why_not) {
  Walk walk;
  if (!enter_root(walk, why_not)) {
    return -1;
  }
  std::deque<std::string> pending;
  prepend_steps(path, pending);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") {
      continue;
    }
    if (name == "..") {
      if (walk.folders.size() > 1) {
        walk.folders.pop_back();
        walk.names.pop_back();
      }
      continue;
    }
    const std::string at = walk.path_of(name);
    // A step that fails is named, unless it is the file's own.
    const auto failed = [&](int error) {
      why_not = (pending.empty() ? std::string{} : at + ": ") + std::strerror(error);
      return -1;
    };
    struct stat status {};
    if (::fstatat(walk.here(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return failed(errno);
    }
    if (S_ISLNK(status.st_mode)) {
      // In a safe folder a link is its owners' own, but in a sticky one anyone may have made it.
      if (!owned_by_root_or_user(status)) {
        why_not = "the link " + at + " is owned by user " + std::to_string(status.st_uid) +
                  ", neither root nor the user running the program";
        return -1;
      }
      if (++links > most_links_followed) {
        return failed(ELOOP);
      }
      std::string text;
      int error_number = 0;
      if (!read_link(walk.here(), name, text, error_number)) {
        return failed(error_number);
      }
      if (text.front() == '/' && !enter_root(walk, why_not)) {
        return -1;
      }
      prepend_steps(text, pending);
      continue;
    }
    const bool last = pending.empty();
    Descriptor next{::openat(walk.here(), name.c_str(),
                             O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY))};
    if (next.get() < 0 || ::fstat(next.get(), &status) != 0) {
      return failed(errno);
    }
    if (last) {
      if (!S_ISREG(status.st_mode)) {
        why_not = std::string{kind_of(status.st_mode)} + ", not a library";
        return -1;
      }
      why_not = why_not_owned(status, "the file");
      return why_not.empty() ? next.release() : -1;
    }
    why_not = why_not_owned(status, "the folder " + at);
    if (!why_not.empty()) {
      return -1;
    }
    walk.folders.push_back(std::move(next));
    walk.names.push_back(name);
  }
  why_not = "a directory, not a library";
  return -1;
}

// Whether [offset, offset + size) lies within a file of `file_size` bytes.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

// Why the open file is not a whole shared library for this machine's loader; empty when it is.
std::string why_not_whole(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return std::strerror(errno);
  }
  const auto file_size = static_cast<std::uint64_t>(status.st_size);
  ElfW(Ehdr) header{};
  if (file_size < sizeof header ||
      ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
    return "not a whole library (" + std::to_string(file_size) + " bytes, shorter than its header)";
  }
  constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  constexpr unsigned char own_order =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "not a library (no ELF header)";
  }
  if (header.e_ident[EI_CLASS] != own_class || header.e_ident[EI_DATA] != own_order ||
      header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
    return "not a shared library for this machine";
  }
  const std::uint64_t headers_size = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (header.e_phnum == 0 || !inside(header.e_phoff, headers_size, file_size)) {
    return "not a whole library (" + std::to_string(file_size) +
           " bytes, its program headers lie beyond)";
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (::pread(fd, segments.data(), headers_size, static_cast<off_t>(header.e_phoff)) !=
      static_cast<ssize_t>(headers_size)) {
    return std::strerror(errno);
  }
  std::uint64_t needed = 0;
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_NULL) {
      continue;
    }
    if (!inside(segment.p_offset, segment.p_filesz, file_size)) {
      needed = std::max<std::uint64_t>(needed, segment.p_offset + segment.p_filesz);
    }
  }
  if (needed != 0) {
    return "not a whole library (" + std::to_string(file_size) + " bytes of the " +
           std::to_string(needed) + " its segments need)";
  }
  return {};
}

std::string descriptor_name(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

OwnedLibrary::OwnedLibrary(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    why_not_ = "not an absolute path";
    return;
  }
  checked_ = find_owned_file(path, why_not_);
  if (checked_ < 0) {
    return;
  }
  // The checked file itself, now opened for reading: the link in /proc names the inode found,
  // whatever has happened to the path since.
  Descriptor readable{
      ::open(descriptor_name(checked_).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (readable.get() < 0) {
    why_not_ = std::strerror(errno);
    return;
  }
  const std::string whole = why_not_whole(readable.get());
  if (!whole.empty()) {
    why_not_ = whole;
    return;
  }
  readable_ = readable.release();
}

OwnedLibrary::~OwnedLibrary() {
  for (const int fd : {readable_, checked_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

std::string OwnedLibrary::loadable_name() const {
  return descriptor_name(readable_);
}

}  // namespace host
