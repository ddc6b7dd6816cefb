// Walking a file name one step at a time through open folders, as the kernel does, for the
// parts that must check each step themselves (which module to load, where a screenshot goes):
// a descriptor that closes itself, the steps of a name, and a link read where it lies.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// As the kernel counts them, before a name is too deep in links to follow.
constexpr int most_links_followed = 40;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset(std::exchange(other.fd_, -1));
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

// Puts the steps of `path` in front of `steps`: empty ones dropped, `.` and `..` kept, as the
// walk gives them their meaning.
inline void prepend_steps(std::string_view path, std::deque<std::string>& steps) {
  std::deque<std::string> found;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (slash != 0) {
      found.emplace_back(path.substr(0, slash));
    }
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  steps.insert(steps.begin(), found.begin(), found.end());
}

// What the link `name` in `folder` holds; false, with errno's reason in `error_number`, when it
// cannot be read or holds nothing.
inline bool read_link(int folder, const std::string& name, std::string& target, int& error_number) {
  std::array<char, PATH_MAX> text{};
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
    error_number = length < 0 ? errno : ENAMETOOLONG;
    return false;
  }
  target.assign(text.data(), static_cast<std::size_t>(length));
  return true;
}

}  // namespace host
