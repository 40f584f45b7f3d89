// An input whose read fails once its bytes are out, as a disk or a device may fail.
#pragma once

#include <string>
#include <string_view>

#include "io/memory_streams.h"

// Hands out `input` at most `chunk` bytes a read, then fails with `reason`.
class FailingSource final : public InputSource {
 public:
  FailingSource(std::string input, std::size_t chunk, std::string reason = "Input/output error")
      : inner_(std::move(input), chunk), reason_(std::move(reason)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    const std::ptrdiff_t got = inner_.read(buffer, size);
    return got > 0 ? got : -1;
  }
  std::string_view failure() const override { return reason_; }

 private:
  StringSource inner_;
  std::string reason_;
};
