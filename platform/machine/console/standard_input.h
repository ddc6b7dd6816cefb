// The console's input: read in blocks, as on the PC, from the stream or the line editor. CR LF
// reads as LF, even when a block ends between the two; a carriage return that ends what has
// arrived ends the line without reading on; the end-of-file mark ends input for good.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/console/standard_streams.h"

namespace host {

class LineSource;

class StandardInput {
 public:
  static constexpr std::size_t buffer_size = 512;

  // Input is read from `fd`, a stream of the kind given, through `lines`.
  StandardInput(int fd, InputKind kind, LineSource& lines);

  // The next input character, CR LF read as LF; -1 once input has ended, for good.
  int read_character();
  // The one character that a read may put back; it is read next.
  void put_back(int c);

  // Whether input has arrived on the stream beyond what has been read in; never waits. The line
  // feed of a CR LF whose carriage return ended what had arrived belongs to the line already
  // read: once it arrives it is taken, and is nothing more.
  bool arrived_beyond_what_was_read();
  // Whether the stream is at its end, nothing in it beyond what was read in: a pipe whose
  // writers have all gone with nothing left in it, a file read to its end, or a closed input.
  // Never reads. (A file may still grow later; what is added then has arrived.)
  bool at_its_end() const;
  // How many reads have been made: a key seen before a read is taken by it.
  std::uint64_t reads() const { return reads_; }

 private:
  int next_byte();
  bool fill();
  bool more_input_arrived() const;
  void take_split_line_feed();
  // The next byte of a file, a pipe or a socket, left there to be read; false when none has
  // arrived.
  bool peek_input(char& next) const;

  int fd_;
  InputKind kind_;
  LineSource& lines_;
  std::array<char, buffer_size> buffer_{};
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  int put_back_ = -1;
  bool ended_;
  bool cr_ended_block_ = false;  // a block's last byte was a carriage return
  std::uint64_t reads_ = 0;
};

}  // namespace host
