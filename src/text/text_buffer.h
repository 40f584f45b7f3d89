// TextBuffer: a line of text put together from parts in a fixed array, for output that must not
// allocate. What does not fit is dropped, so a line cut short is still a line; callers size the array
// for their longest line.
#pragma once

#include <algorithm>  // min
#include <array>
#include <cstddef>
#include <cstring>  // memcpy
#include <string_view>

template <std::size_t N>
class TextBuffer {
 public:
  static constexpr std::size_t CAPACITY = N;

  // Appends `s`, or as much of it as still fits.
  void add(std::string_view s) {
    const std::size_t n = std::min(s.size(), N - size_);
    if (n != 0) std::memcpy(chars_.data() + size_, s.data(), n);
    size_ += n;
  }

  // The bytes added so far, at most N.
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, N> chars_;
  std::size_t size_ = 0;
};
