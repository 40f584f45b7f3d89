#include "safe_text.h"

#include "characters.h"

namespace {

using characters::decodeUtf8;
using characters::isCp932Trail;

// The leads of code page 932's double-byte rows that hold characters (not the unassigned rows or the
// user-defined area).
bool isAssignedCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x84) || (b >= 0x87 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA) ||
         (b >= 0xED && b <= 0xEE) || (b >= 0xFA && b <= 0xFC);
}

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

bool isPrintableCodePoint(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;  // C0, DEL, C1
  if (c == 0x061C || c == 0x00AD) return false;           // Arabic letter mark, soft hyphen
  if (c >= 0x200B && c <= 0x200F) return false;           // zero widths, directional marks
  if (c >= 0x2028 && c <= 0x202E) return false;           // line and paragraph separators, embeddings
  if (c >= 0x2060 && c <= 0x2064) return false;           // word joiner, invisible operators
  if (c >= 0x2066 && c <= 0x2069) return false;           // directional isolates
  if (c == 0xFEFF) return false;                          // zero width no-break space
  if (c >= 0xFFF9 && c <= 0xFFFB) return false;           // interlinear annotation
  return true;
}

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

  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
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
      if (stream == Stream::Utf8 && isPrintableCodePoint(c))
        pass(bytes.substr(i, length));
      else
        escape(bytes.substr(i, length));
      i += length;
      continue;
    }
    // Code page 932: a double byte, a half-width katakana, or a byte that is neither.
    if (characters::isCp932Lead(b)) {
      if (i + 1 >= bytes.size()) {
        if (!cut) escape(bytes.substr(i, 1));  // cut off: the character is left out, "..." says so
        break;
      }
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      if (isCp932Trail(trail)) {
        if (stream == Stream::Cp932 && isAssignedCp932Lead(b))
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
