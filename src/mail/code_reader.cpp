#include "code_reader.h"

#include <algorithm>
#include <cstddef>

namespace {

struct CodePointValue {
  char32_t codePoint;
  int value;
};

// The alphabet by code point, sorted, built while compiling from the same UTF-8 table the dialogue
// prints from, so reading can never disagree with writing.
constexpr std::array<CodePointValue, 128> byCodePoint() {
  std::array<CodePointValue, 128> table{};
  std::size_t i = 0;
  for (int v = 0; v < 128; ++v) table[v] = {cp932::decodeUtf8(CodeAlphabetUtf8, i), v};
  std::sort(table.begin(), table.end(), [](const CodePointValue& a, const CodePointValue& b) {
    return a.codePoint < b.codePoint;
  });
  return table;
}
constexpr auto ByCodePoint = byCodePoint();

constexpr char32_t IDEOGRAPHIC_SPACE = U'　';
constexpr unsigned char CP932_SPACE_LEAD = 0x81;
constexpr unsigned char CP932_SPACE_TRAIL = 0x40;
// ASCII 21..7E and the full-width forms FF01..FF5E lie at this fixed distance.
constexpr char32_t FULL_WIDTH_OFFSET = U'！' - U'!';

bool isAsciiSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decodes the UTF-8 character at text[i] into `c` and its length into `length`; false when the bytes
// there are no well-formed character.
bool decodeUtf8(std::string_view text, std::size_t i, char32_t& c, std::size_t& length) {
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
    return false;
  }
  if (text.size() - i < length) return false;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  return c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

bool isCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// What one character of a code text is: white space, a code character with its value, or neither.
constexpr int SPACE = -2;
constexpr int BAD = -1;

int classify(char32_t c) {
  if (isAsciiSpace(c) || c == IDEOGRAPHIC_SPACE) return SPACE;
  const int v = codeValueOfCodePoint(c);
  return v < 0 ? BAD : v;
}

// The character at text[i] and its length in bytes, for a text known to be valid UTF-8.
int nextUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  char32_t c = 0;
  decodeUtf8(text, i, c, length);
  return classify(c);
}

// The character at text[i] and its length in bytes, read as code page 932. A lead byte without a
// valid trail byte is one bad character of its own.
int nextCp932(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    length = 1;
    return classify(lead);
  }
  if (!isCp932Lead(lead) || i + 1 >= text.size() || !isCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
    length = 1;  // a half-width katakana, an unused byte, or a broken double byte
    return BAD;
  }
  length = 2;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  if (lead == CP932_SPACE_LEAD && trail == CP932_SPACE_TRAIL) return SPACE;
  const int v = codeValueOf(lead, trail);
  return v < 0 ? BAD : v;
}

}  // namespace

int codeValueOfCodePoint(char32_t c) {
  if (c >= U'!' && c <= U'~') c += FULL_WIDTH_OFFSET;
  const auto it = std::lower_bound(ByCodePoint.begin(), ByCodePoint.end(), c,
                                   [](const CodePointValue& e, char32_t key) { return e.codePoint < key; });
  return it != ByCodePoint.end() && it->codePoint == c ? it->value : -1;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t length = 0;
    if (!decodeUtf8(text, i, c, length)) return false;
    i += length;
  }
  return true;
}

CodeCheck parseCode(std::string_view text, CodeValues& values) {
  const bool utf8 = isUtf8(text);
  int count = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const int v = utf8 ? nextUtf8(text, i, length) : nextCp932(text, i, length);
    i += length;
    if (v == SPACE) continue;
    ++count;
    if (v == BAD) return {CodeError::NotACodeCharacter, count};
    // Past the 17th character only the count matters, for the message.
    if (count <= CODE_GROUPS) values[count - 1] = static_cast<std::uint8_t>(v);
  }
  if (count != CODE_GROUPS) return {CodeError::WrongLength, count};
  return {};
}

CodeCheck readCodeValues(const CodeValues& values, MailRecord& record) {
  // Starting from zero bytes leaves bit 119, which no group covers, at 0 as the encoder has it.
  record.bits = {};
  for (int j = 0; j < CODE_GROUPS; ++j) record.setField(7 * GroupOrder[j], 7, values[j] & 0x7F);

  unsigned sum = CHECKSUM_BASE;
  for (int i = 1; i < RECORD_BYTES; ++i) sum += record.bits[i];
  if ((sum & 0xFF) != record.bits[0]) return {CodeError::ChecksumMismatch, 0};

  if (record.getField(field::kind) != KIND || record.getField(field::zero15) != 0 ||
      record.getField(field::zero101) != 0)
    return {CodeError::NotEncoded, 0};
  return {};
}

CodeCheck checkWritten(const MailRecord& record) {
  if (record.getField(field::unset57) != 0) return {CodeError::NotWritten, 0, field::unset57};
  MailRecord again = record;
  again.normalize();
  for (const Field f : {field::client, field::target, field::searchItem, field::rewardItem})
    if (again.getField(f) != record.getField(f)) return {CodeError::NotWritten, 0, f};
  return {};
}

CodeCheck readCode(std::string_view text, MailRecord& record, CodeRule rule) {
  CodeValues values{};
  const CodeCheck parsed = parseCode(text, values);
  if (!parsed.ok()) return parsed;
  const CodeCheck read = readCodeValues(values, record);
  if (!read.ok() || rule == CodeRule::Any) return read;
  return checkWritten(record);
}
