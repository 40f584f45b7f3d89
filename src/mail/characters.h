// The character rules that reading text shares: white space, UTF-8 and the byte ranges of code page 932.
#pragma once

#include <cstddef>
#include <string_view>

namespace characters {

// ASCII white space: space, \t \n \v \f \r.
constexpr bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The byte order mark that some editors put at the start of a UTF-8 file.
inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// U+3000 IDEOGRAPHIC SPACE, the white space of Japanese text.
inline constexpr char32_t IDEOGRAPHIC_SPACE = U'　';

// Decodes the UTF-8 character at text[i] into `c` and its length into `length`; false when the bytes
// there are no well-formed character (a bad lead byte, a cut or broken sequence, an overlong form, a
// surrogate or a code point above U+10FFFF). Needs i < text.size().
constexpr bool decodeUtf8(std::string_view text, std::size_t i, char32_t& c, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  char32_t min = 0;
  if (b0 < 0x80) {
    c = b0;
    length = 1;
    return true;
  }
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    c = b0 & 0x1F;
    length = 2;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    c = b0 & 0x0F;
    length = 3;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    c = b0 & 0x07;
    length = 4;
    min = 0x10000;
  } else {
    length = 1;
    return false;
  }
  if (text.size() - i < length) {
    length = 1;
    return false;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      length = 1;
      return false;
    }
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    length = 1;
    return false;
  }
  return true;
}

// The first byte of a code page 932 double-byte character, and the bytes that may follow it.
constexpr bool isCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace characters
