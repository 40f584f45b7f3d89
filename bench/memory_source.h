// An input source over bytes in memory, handing out as much as each read asks for, as a file does.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "streams.h"

class MemorySource final : public InputSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view rest_;
};
