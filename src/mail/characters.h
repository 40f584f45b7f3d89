// The character rules that reading text shares: white space, UTF-8, the byte ranges of code page 932 and
// the narrow forms that stand for wide characters.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace characters {

// ASCII white space: space, \t \n \v \f \r.
constexpr bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The byte order mark that some editors put at the start of a UTF-8 file.
inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// U+3000 IDEOGRAPHIC SPACE, the white space of Japanese text.
inline constexpr char32_t IDEOGRAPHIC_SPACE = U'　';

// The length of the UTF-8 sequence that `lead` begins (1 to 4), or 0 for a byte that begins none: a
// continuation byte, C0 and C1 (which only begin overlong forms) or F5 to FF (beyond U+10FFFF).
constexpr std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the UTF-8 character at text[i] into `c` and its length into `length`; false when the bytes
// there are no well-formed character (a bad lead byte, a cut or broken sequence, an overlong form, a
// surrogate or a code point above U+10FFFF). Needs i < text.size().
constexpr bool decodeUtf8(std::string_view text, std::size_t i, char32_t& c, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  length = utf8SequenceLength(b0);
  if (length == 1) {
    c = b0;
    return true;
  }
  if (length == 0) {
    length = 1;
    return false;
  }
  // The lead's payload bits: 5, 4 or 3 for a sequence of 2, 3 or 4 bytes; and the least code point
  // each length may hold, below which the form is overlong.
  c = b0 & (0x7F >> length);
  const char32_t min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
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

// Code page 932 single bytes A1 to DF are the half-width katakana and signs U+FF61 to U+FF9F, in order.
inline constexpr unsigned char HALF_WIDTH_FIRST_BYTE = 0xA1;
inline constexpr char32_t HALF_WIDTH_FIRST = 0xFF61;
inline constexpr std::size_t HALF_WIDTH_COUNT = 0xDF - 0xA1 + 1;

// The wide character of each half-width one from U+FF61, as Unicode's compatibility mapping gives it,
// but for the two sound marks, which map to the spacing marks U+309B and U+309C rather than the
// combining ones: a code text holds no combined kana, so each mark stays a character of its own.
inline constexpr std::string_view HalfWidthWideUtf8 =
    "。「」、・ヲァィゥェォャュョッ"     // FF61
    "ーアイウエオカキクケコサシスセソ"   // FF70
    "タチツテトナニヌネノハヒフヘホマ"   // FF80
    "ミムメモヤユヨラリルレロワン゛゜";  // FF90

namespace characters_detail {
constexpr std::array<char32_t, HALF_WIDTH_COUNT> halfWidthWide() {
  std::array<char32_t, HALF_WIDTH_COUNT> wide{};
  std::size_t i = 0;
  for (char32_t& c : wide) {
    std::size_t length = 0;
    decodeUtf8(HalfWidthWideUtf8, i, c, length);
    i += length;
  }
  return wide;
}
inline constexpr auto HalfWidthWide = halfWidthWide();
static_assert(HalfWidthWideUtf8.size() == 3 * HALF_WIDTH_COUNT, "63 three-byte characters");
}  // namespace characters_detail

// ASCII 21..7E and the full-width forms FF01..FF5E lie at this fixed distance.
inline constexpr char32_t FULL_WIDTH_OFFSET = 0xFF01 - 0x21;

// The wide form of `c`: an ASCII sign, digit or letter becomes its full-width form, a half-width katakana
// or sign its wide one; every other character is its own wide form.
constexpr char32_t fullWidthOf(char32_t c) {
  if (c >= 0x21 && c <= 0x7E) return c + FULL_WIDTH_OFFSET;
  if (c >= HALF_WIDTH_FIRST && c < HALF_WIDTH_FIRST + HALF_WIDTH_COUNT)
    return characters_detail::HalfWidthWide[c - HALF_WIDTH_FIRST];
  return c;
}

}  // namespace characters
