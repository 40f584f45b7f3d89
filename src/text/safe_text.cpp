#include "safe_text.h"

#include "characters.h"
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

}  // namespace

SafeText::SafeText(std::string_view bytes, Encoding stream, bool cut)
    : SafeText(bytes, stream == Encoding::Utf8 ? Stream::Utf8 : Stream::Cp932, cut) {}

SafeText SafeText::ascii(std::string_view bytes) { return SafeText(bytes, Stream::Ascii, false); }

SafeText::SafeText(std::string_view bytes, Stream stream, bool cut) {
  if (bytes.size() > CUT) {
    bytes = bytes.substr(0, CUT);
    cut = true;
  }
  std::size_t whole = 0;
  const bool utf8 = isUtf8BeforeCut(bytes, cut, whole);
  if (utf8) bytes = bytes.substr(0, whole);

  // Whether the last character shown as it is can carry a combining mark: a mark with nothing under
  // it would sit on the quote sign or on an escape's last digit, and show as neither.
  bool afterBase = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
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
      char32_t c = 0;
      std::size_t length = 0;
      decodeUtf8(bytes, i, c, length);
      const printable::Class kind = stream == Stream::Utf8 ? printable::classOf(c) : printable::Class::Escaped;
      const bool shown = kind == printable::Class::Base || kind == printable::Class::Space ||
                         (kind == printable::Class::Mark && afterBase);
      if (shown)
        pass(bytes.substr(i, length));
      else
        escape(bytes.substr(i, length));
      afterBase = shown && kind != printable::Class::Space;
      i += length;
      continue;
    }
    // Code page 932: a double byte, a half-width katakana, or a byte that is neither. None of its
    // characters is a combining mark.
    if (characters::isCp932Lead(b)) {
      if (i + 1 >= bytes.size()) {
        if (!cut) escape(bytes.substr(i, 1));  // cut off: the character is left out, "..." says so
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
  if (cut) pass(ELLIPSIS);
}

void SafeText::escape(std::string_view bytes) {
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
  for (char c : bytes) chars_[size_++] = c;
}
