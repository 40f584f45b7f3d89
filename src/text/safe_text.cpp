#include "safe_text.h"

#include <algorithm>  // lower_bound
#include <cstdint>
#include <iterator>  // begin, end

#include "characters.h"
#include "cp932_double_bytes.h"
#include "decimal.h"
#include "printable.h"

namespace {

using characters::decodeUtf8;
using characters::isCp932Trail;

// Whether `bytes` is UTF-8 but for a sequence that a cut at their end leaves incomplete; `whole` is then
// the length up to that sequence.
bool isUtf8BeforeCut(std::string_view bytes, bool cut, std::size_t& whole) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t length = 0;
    if (decodeUtf8(bytes, i, c, length)) {
      i += length;
      continue;
    }
    // A lead byte whose sequence the end cuts short, with nothing wrong before the end.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t needs = characters::utf8SequenceLength(lead);
    if (!cut || needs == 0 || i + needs <= bytes.size()) return false;
    for (std::size_t k = i + 1; k < bytes.size(); ++k)
      if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return false;
    whole = i;
    return true;
  }
  whole = bytes.size();
  return true;
}

// The double byte that code page 932 holds code point `c` as, or 0 when it holds none.
std::uint16_t cp932Of(char32_t c) {
  const auto* begin = std::begin(cp932_table::kDoubleBytes);
  const auto* end = std::end(cp932_table::kDoubleBytes);
  const auto* it = std::lower_bound(begin, end, c, [](std::uint32_t e, char32_t key) { return (e >> 16) < key; });
  return it != end && (*it >> 16) == c ? static_cast<std::uint16_t>(*it & 0xFFFF) : 0;
}

}  // namespace

SafeText::SafeText(std::string_view bytes, Encoding stream, bool cut)
    : SafeText(bytes, stream == Encoding::Utf8 ? Stream::Utf8 : Stream::Cp932, cut) {}

SafeText SafeText::ascii(std::string_view bytes) { return SafeText(bytes, Stream::Ascii, false); }

SafeText::SafeText(std::string_view bytes, Stream stream, bool cut) {
  std::size_t whole = 0;
  const bool utf8 = isUtf8BeforeCut(bytes, cut, whole);
  if (utf8) bytes = bytes.substr(0, whole);

  // The characters past the first SHOWN are only counted.
  std::size_t characters = 0;
  const auto startCharacter = [&] { counting_ = ++characters > SHOWN; };
  // Whether the last character shown as it is can carry a combining mark: a mark with nothing under
  // it would sit on the quote sign or on an escape's last digit, and show as neither.
  bool afterBase = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      startCharacter();
      afterBase = b > 0x20 && b < 0x7F;
      if (b == '\\')
        pass("\\\\");
      else if (b >= 0x20 && b < 0x7F)
        pass(bytes.substr(i, 1));
      else
        escape(bytes.substr(i, 1));
      ++i;
      continue;
    }
    if (utf8) {
      startCharacter();
      char32_t c = 0;
      std::size_t length = 0;
      decodeUtf8(bytes, i, c, length);
      const std::string_view character = bytes.substr(i, length);
      i += length;
      if (stream == Stream::Cp932) {
        // Converted where code page 932 has the character, as a half-width katakana or a double byte.
        afterBase = false;
        if (c >= characters::HALF_WIDTH_FIRST && c < characters::HALF_WIDTH_FIRST + characters::HALF_WIDTH_COUNT) {
          const char single = static_cast<char>(characters::HALF_WIDTH_FIRST_BYTE + (c - characters::HALF_WIDTH_FIRST));
          pass({&single, 1});
        } else if (const std::uint16_t code = cp932Of(c); code != 0 && printable::isShownCp932(code)) {
          const char pair[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
          pass({pair, 2});
        } else {
          escape(character);
        }
        continue;
      }
      const printable::Class kind = stream == Stream::Utf8 ? printable::classOf(c) : printable::Class::Escaped;
      const bool shown = kind == printable::Class::Base || kind == printable::Class::Space ||
                         (kind == printable::Class::Mark && afterBase);
      if (shown)
        pass(character);
      else
        escape(character);
      afterBase = shown && kind != printable::Class::Space;
      continue;
    }
    // Code page 932: a double byte, a half-width katakana, or a byte that is neither. None of its
    // characters is a combining mark.
    startCharacter();
    if (characters::isCp932Lead(b)) {
      if (i + 1 >= bytes.size()) {
        if (!cut) escape(bytes.substr(i, 1));  // cut off: the character is left out, "..." says so
        if (cut) --characters;
        break;
      }
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      if (isCp932Trail(trail)) {
        if (stream == Stream::Cp932 && printable::isShownCp932(static_cast<std::uint16_t>(b << 8 | trail)))
          pass(bytes.substr(i, 2));
        else
          escape(bytes.substr(i, 2));
        i += 2;
        continue;
      }
    }
    if (stream == Stream::Cp932 && b >= 0xA1 && b <= 0xDF)
      pass(bytes.substr(i, 1));
    else
      escape(bytes.substr(i, 1));
    ++i;
  }
  counting_ = false;
  addMore(characters > SHOWN ? characters - SHOWN : 0, stream, cut);
}

void SafeText::addMore(std::size_t more, Stream stream, bool cut) {
  if (more == 0 && !cut) return;
  pass(ELLIPSIS);
  if (more == 0) return;
  const Encoding e = stream == Stream::Utf8 ? Encoding::Utf8 : Encoding::Cp932;
  if (stream == Stream::Ascii)
    pass(cut ? "(at least " : "(");
  else
    pass(safe_texts::moreHead.in(e));
  pass(Decimal(static_cast<long long>(more)).view());
  if (stream == Stream::Ascii)
    pass(" more)");
  else
    pass((cut ? safe_texts::atLeastTail : safe_texts::moreTail).in(e));
}

void SafeText::escape(std::string_view bytes) {
  if (counting_) return;
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    chars_[size_++] = '\\';
    chars_[size_++] = 'x';
    chars_[size_++] = hex[c >> 4];
    chars_[size_++] = hex[c & 0xF];
  }
}

void SafeText::pass(std::string_view bytes) {
  if (counting_) return;
  for (char c : bytes) chars_[size_++] = c;
}
