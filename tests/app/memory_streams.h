// In-memory streams for driving the dialogue in tests: bytes in, bytes out.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "io.h"

// Hands out `input` at most `chunk` bytes a read, as a pipe or a terminal delivers it in pieces.
class StringSource final : public InputSource {
 public:
  explicit StringSource(std::string input, std::size_t chunk = 1 << 20) : input_(std::move(input)), chunk_(chunk) {}
  ssize_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, input_.size() - pos_});
    std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    ++reads_;
    return static_cast<ssize_t>(n);
  }
  std::size_t reads() const { return reads_; }
  std::size_t consumed() const { return pos_; }

 private:
  std::string input_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
};

// Collects everything written; after `failAfter` bytes every further write fails, like a full disk.
class StringSink final : public OutputSink {
 public:
  explicit StringSink(std::size_t failAfter = std::string::npos) : failAfter_(failAfter) {}
  bool write(const char* data, std::size_t size) override {
    ++writes_;
    if (text.size() + size > failAfter_) return false;
    text.append(data, size);
    return true;
  }
  std::size_t writes() const { return writes_; }

  std::string text;

 private:
  std::size_t failAfter_;
  std::size_t writes_ = 0;
};
