// LatePieces: pieces of a block of output whose bytes are made just before the block is written, by the
// thread that writes it.
//
// Most of a batch's output is the same few texts and the codes, each made from a few words. Where a
// thread of its own writes the blocks, the thread that reads the answers only sets a piece's room aside
// and notes how to fill it; the writer, idle between blocks, fills it before it writes the block. A
// piece holds exactly the bytes its maker would have written in its place at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct LatePiece {
  // Writes the piece's bytes at `at`: as many as were set aside for it, no more.
  using Maker = void (*)(char* at, const LatePiece& piece);
  Maker make;
  std::uint32_t offset;  // where its room begins in the block
  std::uint32_t detail;  // the maker's own, as are the words
  std::array<std::uint64_t, 2> words;
};

// The pieces of one block, in order.
class LatePieces {
 public:
  static constexpr std::size_t CAPACITY = 4096;

  bool full() const { return count_ == CAPACITY; }
  void add(const LatePiece& piece) { pieces_[count_++] = piece; }

  void clear() { count_ = 0; }

  // Makes every piece in `block`, and forgets them; how many there were.
  std::size_t makeIn(char* block) {
    const std::size_t made = count_;
    for (std::size_t i = 0; i < made; ++i) pieces_[i].make(block + pieces_[i].offset, pieces_[i]);
    count_ = 0;
    return made;
  }

 private:
  std::size_t count_ = 0;
  std::array<LatePiece, CAPACITY> pieces_;
};
