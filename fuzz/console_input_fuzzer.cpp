// Fuzzes the console's input path: arbitrary bytes, arriving in blocks of the fuzzer's sizes
// (or from a file), read number after number through scanf "%f" with key tests in between,
// until the input ends. Every read is held to an independent working of what it should give.
//
// Input layout: byte 0 holds, in bits 0-3, how many block sizes follow (each byte b a block of
// b + 1 bytes), in bits 4-5 the key tests before each read, in bit 6 whether to look at the
// next character after each read, in bit 7 whether standard input is a file. The rest is the
// input.
//
// A reply too large for a single but not for a double raises the overflow fault, which the next
// service would report by ending the process. The target checks that exactly such replies
// raise it and then clears it, so the fuzzer goes on in-process and the path is still covered.
//
// Input through a pipe is read twice: once with the pipe's end closed after the last block,
// once held open, as from a writer that has not finished. Held open, every read that the bytes
// already there decide (a number ended by a carriage return at the very end, say) must be given
// without waiting for more; a read that waits is a hang, which the fuzzer reports.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/console_replies.h"
#include "fuzz/input_blocks.h"
#include "platform/machine/machine.h"
#include "platform/services/console.h"
#include "platform/services/fpu.h"
#include "platform/services/run_start.h"

namespace {

// More input than this adds nothing that shorter input does not already reach.
constexpr std::size_t longest_input = 4096;
constexpr float unset_value = -77.25f;

struct Layout {
  std::vector<std::size_t> block_sizes;
  int key_tests = 0;
  bool look_ahead = false;
  bool from_file = false;
  std::span<const std::uint8_t> input;
};

Layout read_layout(std::span<const std::uint8_t> data) {
  Layout layout;
  if (data.empty()) {
    return layout;
  }
  const std::uint8_t control = data[0];
  data = data.subspan(1);
  const std::size_t sizes = std::min<std::size_t>(control & 0x0F, data.size());
  for (std::size_t i = 0; i < sizes; ++i) {
    layout.block_sizes.push_back(std::size_t{data[i]} + 1);
  }
  data = data.subspan(sizes);
  layout.key_tests = (control >> 4) & 0x03;
  layout.look_ahead = (control & 0x40) != 0;
  layout.from_file = (control & 0x80) != 0;
  layout.input = data.first(std::min(data.size(), longest_input));
  return layout;
}

std::string shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

[[noreturn]] void violated(const std::string& what, std::string_view characters,
                           std::size_t position) {
  std::fprintf(stderr, "console input: %s\n  at character %zu of \"%s\"\n", what.c_str(), position,
               shown(characters).c_str());
  std::abort();
}

std::string hex_bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(value));
  return text;
}

bool overflow_pending() {
  return (fpu::take_pending().flags & fpu::overflow_flag) != 0;
}

// Blocks as InputBlocks queues them, on a socket whose writing end stays open until the end.
class HeldOpenBlocks {
 public:
  HeldOpenBlocks(std::span<const std::uint8_t> bytes, std::span<const std::size_t> sizes) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
      std::perror("socketpair");
      std::abort();
    }
    reader_ = ends[0];
    writer_ = ends[1];
    fcntl(writer_, F_SETFL, O_NONBLOCK);
    std::size_t done = 0;
    for (std::size_t block = 0; done < bytes.size(); ++block) {
      // Few small blocks, as InputBlocks takes them, so that the socket's buffer holds them all.
      const std::size_t size =
          std::min(!sizes.empty() && block < 160 ? sizes[block % sizes.size()]
                                                 : fuzzing::InputBlocks::largest_block,
                   bytes.size() - done);
      if (write(writer_, bytes.data() + done, size) != static_cast<ssize_t>(size)) {
        std::perror("queueing the input blocks");
        std::abort();
      }
      done += size;
    }
  }
  ~HeldOpenBlocks() {
    close(reader_);
    close(writer_);
  }
  HeldOpenBlocks(const HeldOpenBlocks&) = delete;
  HeldOpenBlocks& operator=(const HeldOpenBlocks&) = delete;

  int reader() const { return reader_; }

 private:
  int reader_ = -1;
  int writer_ = -1;
};

class StandardInput {
 public:
  explicit StandardInput(const Layout& layout) {
    if (layout.from_file) {
      file_ = memfd_create("input", 0);
      if (file_ < 0 || write(file_, layout.input.data(), layout.input.size()) !=
                           static_cast<ssize_t>(layout.input.size())) {
        std::perror("input file");
        std::abort();
      }
      lseek(file_, 0, SEEK_SET);
    } else {
      blocks_.emplace(layout.input, layout.block_sizes);
    }
  }
  ~StandardInput() {
    if (file_ >= 0) {
      close(file_);
    }
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  int fd() const { return blocks_ ? blocks_->reader() : file_; }
  // How much of the input the console has not yet taken from the system.
  std::size_t unread() const {
    return blocks_ ? blocks_->unread()
                   : static_cast<std::size_t>(lseek(file_, 0, SEEK_END) - position());
  }

 private:
  off_t position() const { return lseek(file_, 0, SEEK_CUR); }

  std::optional<fuzzing::InputBlocks> blocks_;
  int file_ = -1;
};

// Reads until the input ends, checking each read against the expected one.
void read_all(const Layout& layout, std::string_view characters, const StandardInput& input) {
  host::StandardInput& console = host::machine().console().input();
  std::size_t position = 0;
  for (;;) {
    for (int i = 0; i < layout.key_tests; ++i) {
      const int key = pc::kbhit();
      if (key != 0 && key != 255) {
        violated("kbhit gave " + std::to_string(key), characters, position);
      }
    }
    float value = unset_value;
    const int result = pc::scanf("%f", &value);
    const fuzzing::ExpectedRead expected = fuzzing::expected_read(characters, position);
    if (result != expected.result) {
      violated("scanf gave " + std::to_string(result) + ", expected " +
                   std::to_string(expected.result) + " for \"" + shown(expected.text) + "\"",
               characters, position);
    }
    if (result == 1) {
      const fuzzing::ExpectedValue want = fuzzing::expected_value(expected.text);
      if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(want.value)) {
        violated("\"" + shown(expected.text) + "\" stored " + hex_bits(value) + ", expected " +
                     hex_bits(want.value),
                 characters, position);
      }
      if (overflow_pending() != want.overflow) {
        violated("\"" + shown(expected.text) + "\" " +
                     (want.overflow ? "raised no overflow" : "raised an overflow"),
                 characters, position);
      }
      fpu::reset();
    } else if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(unset_value)) {
      violated("a read of no number stored " + hex_bits(value), characters, position);
    }
    if (result == -1) {
      // Ended for good: later reads give -1 again and take nothing more from the system.
      const std::size_t unread = input.unread();
      for (int again = 0; again < 2; ++again) {
        if (pc::scanf("%f", &value) != -1) {
          violated("a read after the end did not give -1", characters, position);
        }
        pc::kbhit();
        if (input.unread() != unread) {
          violated("a read after the end took more input", characters, position);
        }
      }
      return;
    }
    position += expected.consumed;
    const int next = position < characters.size()
                         ? static_cast<int>(static_cast<unsigned char>(characters[position]))
                         : -1;
    // After no number the offending character is still there: step over it, as a reader
    // would, to reach the input beyond.
    if (result == 0 || layout.look_ahead) {
      const int seen = console.read_character();
      if (seen != next) {
        violated(
            "the next character is " + std::to_string(seen) + ", expected " + std::to_string(next),
            characters, position);
      }
      if (result == 0 && seen >= 0) {
        ++position;
      } else if (seen >= 0) {
        console.put_back(seen);
      }
    }
  }
}

// Whether more input could change what a read at `position` gives: a read that the bytes there
// already decide must not wait for more.
bool decided(std::span<const std::uint8_t> bytes, std::size_t position) {
  const std::string characters = fuzzing::console_characters(bytes);
  const fuzzing::ExpectedRead now = fuzzing::expected_read(characters, position);
  if (now.result == -1) {
    return false;  // the end of what has arrived is not the end of the input
  }
  std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
  for (const char more : std::string_view{"0e.+-\n\rx \x1a"}) {
    longer.resize(bytes.size());
    longer.push_back(static_cast<std::uint8_t>(more));
    const fuzzing::ExpectedRead then =
        fuzzing::expected_read(fuzzing::console_characters(longer), position);
    if (then.result != now.result || then.text != now.text || then.consumed != now.consumed) {
      return false;
    }
  }
  return true;
}

// With the input held open: each read the bytes decide, as it would be with the input closed,
// until a read that would have to wait for more.
void read_decided(const Layout& layout, std::string_view characters) {
  host::StandardInput& console = host::machine().console().input();
  std::size_t position = 0;
  while (decided(layout.input, position)) {
    float value = unset_value;
    const int result = pc::scanf("%f", &value);
    const fuzzing::ExpectedRead expected = fuzzing::expected_read(characters, position);
    if (result != expected.result) {
      violated("held open, scanf gave " + std::to_string(result) + ", expected " +
                   std::to_string(expected.result),
               characters, position);
    }
    fpu::reset();
    position += expected.consumed;
    if (result == 0) {
      // Stepped over, as in the closed pass; past the end it would wait, as it should.
      if (position >= characters.size()) {
        return;
      }
      const int seen = console.read_character();
      const int next = static_cast<unsigned char>(characters[position]);
      // The last carriage return that has arrived reads as one, whatever may follow it.
      if (seen != next) {
        violated("held open, the next character is " + std::to_string(seen) + ", expected " +
                     std::to_string(next),
                 characters, position);
      }
      ++position;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Layout layout = read_layout(std::span{data, size});
  const std::string characters = fuzzing::console_characters(layout.input);
  const StandardInput input{layout};
  const int discard = open("/dev/null", O_WRONLY);
  host::Settings settings;
  runtime::start_run(settings, host::open_none_display(), {input.fd(), discard, discard});
  read_all(layout, characters, input);
  if (!layout.from_file) {
    const HeldOpenBlocks held{layout.input, layout.block_sizes};
    runtime::start_run(settings, host::open_none_display(), {held.reader(), discard, discard});
    read_decided(layout, characters);
  }
  close(discard);
  return 0;
}
