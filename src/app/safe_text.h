// SafeText: a bad answer made fit to show on any terminal.
//
// Printable ASCII stays as it is and every other byte becomes \xHH, so no control character or escape
// sequence from the input reaches the terminal, and the result reads the same in UTF-8 and code page 932.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "number_reader.h"

class SafeText {
 public:
  static constexpr std::string_view ELLIPSIS = "...";
  static constexpr std::size_t CAPACITY = Snippet::CAPACITY * 4 + ELLIPSIS.size();

  explicit SafeText(const Snippet& snippet) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < snippet.size; ++i) {
      const unsigned char c = snippet.bytes[i];
      if (c >= 0x20 && c < 0x7F) {
        chars_[size_++] = static_cast<char>(c);
      } else {
        chars_[size_++] = '\\';
        chars_[size_++] = 'x';
        chars_[size_++] = hex[c >> 4];
        chars_[size_++] = hex[c & 0xF];
      }
    }
    if (snippet.truncated)
      for (char c : ELLIPSIS) chars_[size_++] = c;
  }

  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, CAPACITY> chars_{};
  std::size_t size_ = 0;
};
