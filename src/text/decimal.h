// A number in decimal, for the parts of a line the programs write.
#pragma once

#include <array>
#include <charconv>  // to_chars
#include <cstddef>
#include <string_view>

class Decimal {
 public:
  explicit Decimal(long long value) {
    const auto r = std::to_chars(digits_.data(), digits_.data() + digits_.size(), value);
    size_ = static_cast<std::size_t>(r.ptr - digits_.data());
  }
  std::string_view view() const { return {digits_.data(), size_}; }

 private:
  std::array<char, 24> digits_;
  std::size_t size_;
};
