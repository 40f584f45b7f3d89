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
  for (int v = 0; v < 128; ++v) table[v] = {cp932::nextChar(CodeAlphabetUtf8, i), v};
  std::sort(table.begin(), table.end(), [](const CodePointValue& a, const CodePointValue& b) {
    return a.codePoint < b.codePoint;
  });
  return table;
}
constexpr auto ByCodePoint = byCodePoint();

// ASCII 21..7E and the full-width forms FF01..FF5E lie at this fixed distance.
constexpr char32_t FULL_WIDTH_OFFSET = U'！' - U'!';

using characters::decodeUtf8;

// What one character of a code text is: white space, a code character with its value, or neither.
constexpr int SPACE = -2;
constexpr int BAD = -1;

int classify(char32_t c) {
  if ((c < 0x80 && characters::isAsciiSpace(static_cast<unsigned char>(c))) || c == characters::IDEOGRAPHIC_SPACE)
    return SPACE;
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
  if (!characters::isCp932Lead(lead) || i + 1 >= text.size() ||
      !characters::isCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
    length = 1;  // a half-width katakana, an unused byte, or a broken double byte
    return BAD;
  }
  length = 2;
  if (text.substr(i, 2) == CodeSeparator) return SPACE;  // the ideographic space
  const int v = codeValueOf(lead, static_cast<unsigned char>(text[i + 1]));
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

  MailRecord summed = record;
  summed.updateChecksum();
  if (summed.bits[0] != record.bits[0]) return {CodeError::ChecksumMismatch, 0};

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
