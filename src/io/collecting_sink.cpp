#include "collecting_sink.h"

#include <cstring>  // memcpy

bool CollectingSink::write(const char* data, std::size_t size) {
  // The buffer is filled to its end and handed on whole, so that a target with a thread of its own
  // writes it there while the next one fills.
  while (size > 0 && !failed_) {
    const std::size_t n = size < buffer_.size() - used_ ? size : buffer_.size() - used_;
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
    if (used_ == buffer_.size()) {
      buffer_ = target_.handOff(buffer_);
      used_ = 0;
      failed_ = buffer_.empty();
    }
  }
  return !failed_;
}

bool CollectingSink::flush() {
  if (used_ > 0 && !failed_) failed_ = !target_.write(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}
