// In-memory streams for driving the dialogue in tests: bytes in, bytes out.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "streams.h"

// Hands out `input` at most `chunk` bytes a read, as a pipe or a terminal delivers it in pieces.
class StringSource final : public InputSource {
 public:
  explicit StringSource(std::string input, std::size_t chunk = 1 << 20) : input_(std::move(input)), chunk_(chunk) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, input_.size() - pos_});
    std::memcpy(buffer, input_.data() + pos_, n);
    pos_ += n;
    ++reads_;
    return static_cast<std::ptrdiff_t>(n);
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
  std::string_view failure() const override { return "No space left on device"; }

  std::string text;

 private:
  std::size_t failAfter_;
  std::size_t writes_ = 0;
};

// Standard output and standard error writing into one log, in the order of their writes, as a terminal
// or `2>&1` into a file shows them. Each error write is shown between [ and ].
class SharedLog {
 public:
  class Stream final : public OutputSink {
   public:
    Stream(std::string& log, bool error) : log_(log), error_(error) {}
    bool write(const char* data, std::size_t size) override {
      if (error_) log_ += '[';
      log_.append(data, size);
      if (error_) log_ += ']';
      return true;
    }

   private:
    std::string& log_;
    bool error_;
  };

  std::string text;
  Stream out{text, false};
  Stream err{text, true};
};
