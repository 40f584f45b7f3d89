#include "collecting_sink.h"

#include <cstring>  // memcpy

bool CollectingSink::write(const char* data, std::size_t size) {
  if (used_ + size > buffer_.size() && !flush()) return false;
  if (size >= buffer_.size()) {
    failed_ = !target_.write(data, size) || failed_;
    return !failed_;
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
  return !failed_;
}

bool CollectingSink::flush() {
  if (used_ > 0 && !failed_) failed_ = !target_.write(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}
