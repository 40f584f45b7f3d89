#include "buffered_writer.h"

#include <algorithm>  // min
#include <cstring>  // memcpy

void BufferedWriter::writeSlow(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    if (used_ == buffer_.size()) {
      drain();
      continue;  // and stop if that failed: tryWrite counts on nothing being held after a failure
    }
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

bool BufferedWriter::flush() {
  if (used_ > 0 && !failed_) drain();
  return !failed_;
}

bool BufferedWriter::sync() {
  if (flush() && !sink_.sync()) {
    failed_ = true;
    open_ = 0;
  }
  return !failed_;
}

void BufferedWriter::drain() {
  const bool written = sink_.write(buffer_.data(), used_);
  used_ = 0;
  if (!written) {
    failed_ = true;
    open_ = 0;
  }
}
