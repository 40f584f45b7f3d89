// CollectingSink: an OutputSink that holds what it is given and writes it on in blocks.
//
// For messages on standard error when nobody can see their order against standard output: a batch that
// warns about every mail then makes one write per block instead of one per message, and standard
// output is not flushed for each of them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "streams.h"

class CollectingSink final : public OutputSink {
 public:
  // Collects in `buffer` (which must outlive the sink) and hands it on to `target` whenever it is full
  // (see OutputSink::handOff: the target may give another buffer to go on in), and writes the rest at
  // flush().
  CollectingSink(OutputSink& target, std::span<char> buffer) : target_(target), buffer_(buffer) {}

  bool write(const char* data, std::size_t size) override;
  bool holdsBack() const override { return true; }
  // Writes what it holds; false once any write has failed.
  bool flush();
  std::string_view failure() const override { return target_.failure(); }

 private:
  OutputSink& target_;
  std::span<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};
