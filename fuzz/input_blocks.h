// Standard input that arrives in blocks of chosen sizes, as from a pipe whose writer writes in
// pieces: a sequenced-packet socket, each of whose reads returns at most one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzzing {

class InputBlocks {
 public:
  // The largest block: no more than a console read asks for, so that no read cuts one short.
  static constexpr std::size_t largest_block = 512;

  // Queues `bytes` cut into blocks of the sizes given (each 1 to largest_block), taken in
  // turn and repeated; no sizes: blocks of the largest size. The input ends after them.
  InputBlocks(std::span<const std::uint8_t> bytes, std::span<const std::size_t> sizes);
  ~InputBlocks();
  InputBlocks(const InputBlocks&) = delete;
  InputBlocks& operator=(const InputBlocks&) = delete;

  // The end that standard input reads.
  int reader() const { return reader_; }
  // Bytes queued and not yet read.
  std::size_t unread() const;

 private:
  int reader_ = -1;
};

}  // namespace fuzzing
