/*
 * Splits text that overruns the buffer into full blocks for the sink; the first failure sticks and
 * drops all later output.
 */
#include "buffered_writer.h"

#include <algorithm>  // min
#include <cstring>    // memcpy

void BufferedWriter::writeSlow(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    if (used_ == buffer_.size()) {
      buffer_ = sink_.handOff(buffer_);
      used_ = 0;
      if (buffer_.empty()) {
        fail();
      } else {
        open_ = buffer_.size();
      }
      continue;  // and stop if that failed: tryWrite counts on nothing being held after a failure
    }
    // With 8 bytes of buffer and 6 used, 5 more go as 2, a hand-off, then 3.
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

bool BufferedWriter::flush() {
  if (used_ > 0 && !failed_) {
    if (!sink_.write(buffer_.data(), used_)) fail();
    used_ = 0;
  }
  return !failed_;
}

bool BufferedWriter::sync() {
  if (flush() && !sink_.sync()) fail();
  return !failed_;
}

void BufferedWriter::fail() {
  failed_ = true;
  // Callers also zero used_, or open_ - used_ would wrap and tryWrite() would accept bytes.
  open_ = 0;
}
