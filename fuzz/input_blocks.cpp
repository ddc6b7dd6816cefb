#include "fuzz/input_blocks.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {
namespace {

// A socket's buffer holds a few hundred blocks however small; past this many the rest of the
// input goes in blocks of the largest size.
constexpr std::size_t most_small_blocks = 160;

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

InputBlocks::InputBlocks(std::span<const std::uint8_t> bytes, std::span<const std::size_t> sizes) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
    fail("socketpair");
  }
  reader_ = ends[0];
  const int writer = ends[1];
  // Everything is queued up front; a full buffer must not block the fuzzer.
  fcntl(writer, F_SETFL, O_NONBLOCK);
  std::size_t done = 0;
  for (std::size_t block = 0; done < bytes.size(); ++block) {
    std::size_t size = largest_block;
    if (!sizes.empty() && block < most_small_blocks) {
      size = sizes[block % sizes.size()];
    }
    assert(size >= 1 && size <= largest_block);
    size = std::min(size, bytes.size() - done);
    if (write(writer, bytes.data() + done, size) != static_cast<ssize_t>(size)) {
      fail("queueing the input blocks");
    }
    done += size;
  }
  close(writer);
}

InputBlocks::~InputBlocks() {
  close(reader_);
}

std::size_t InputBlocks::unread() const {
  int count = 0;
  if (ioctl(reader_, FIONREAD, &count) != 0) {
    fail("FIONREAD");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace fuzzing
