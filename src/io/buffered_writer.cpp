#include "buffered_writer.h"

#include <algorithm>  // min
#include <cstring>  // memcpy

BufferedWriter::BufferedWriter(OutputSink& sink, std::span<char> buffer) : sink_(sink) {
  if (sink.writesLater())
    halves_[0] = buffer.first(buffer.size() / 2), halves_[1] = buffer.subspan(buffer.size() / 2);
  else
    halves_[0] = buffer;
  buffer_ = halves_[0];
  open_ = buffer_.size();
}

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
    return;
  }
  // The sink may still be reading this half; its next write or sync waits for it to be done.
  if (!halves_[1].empty()) {
    half_ ^= 1;
    buffer_ = halves_[half_];
    open_ = buffer_.size();
  }
}
