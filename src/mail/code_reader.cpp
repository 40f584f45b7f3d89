#include "code_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>  // memcpy

#include "byte_order.h"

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
  std::sort(table.begin(), table.end(),
            [](const CodePointValue& a, const CodePointValue& b) { return a.codePoint < b.codePoint; });
  return table;
}
constexpr auto ByCodePoint = byCodePoint();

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
  if (lead >= characters::HALF_WIDTH_FIRST_BYTE &&
      lead < characters::HALF_WIDTH_FIRST_BYTE + characters::HALF_WIDTH_COUNT) {
    length = 1;
    return classify(characters::HALF_WIDTH_FIRST + (lead - characters::HALF_WIDTH_FIRST_BYTE));
  }
  if (!characters::isCp932Lead(lead) || i + 1 >= text.size() ||
      !characters::isCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
    length = 1;  // an unused byte, or a broken double byte
    return BAD;
  }
  length = 2;
  if (text.substr(i, 2) == CodeSeparator) return SPACE;  // the ideographic space
  const int v = codeValueOf(lead, static_cast<unsigned char>(text[i + 1]));
  return v < 0 ? BAD : v;
}

int next(std::string_view text, std::size_t i, bool utf8, std::size_t& length) {
  return utf8 ? nextUtf8(text, i, length) : nextCp932(text, i, length);
}

// What reading `text` one way found: how many characters, how many of them are no code character and
// where the first of those stands (1-based, 0 for none). `values` gets the first 17 code characters
// before the first bad one.
struct Reading {
  int count = 0;
  int bad = 0;
  int firstBad = 0;
};

Reading readAll(std::string_view text, bool utf8, CodeValues& values) {
  Reading r;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const int v = next(text, i, utf8, length);
    i += length;
    if (v == SPACE) continue;
    ++r.count;
    if (v == BAD) {
      if (r.bad++ == 0) r.firstBad = r.count;
    } else if (r.bad == 0 && r.count <= CODE_GROUPS) {
      values[r.count - 1] = static_cast<std::uint8_t>(v);
    }
  }
  return r;
}

// Which way to read a text that is valid UTF-8: as UTF-8, unless code page 932 finds fewer characters
// that are no code character in it. Half-width katakana (single bytes A1 to DF in code page 932) make
// that possible: C2 to DF before 80 to BF is also a UTF-8 character, from U+0080 to U+07FF, and none of
// those is a code character. `utf8` is the UTF-8 reading, already made.
bool cp932ReadsBetter(std::string_view text, const Reading& utf8, CodeValues& values) {
  if (utf8.bad == 0) return false;
  CodeValues other{};
  const Reading cp932 = readAll(text, false, other);
  if (cp932.bad >= utf8.bad) return false;
  values = other;
  return true;
}

CodeCheck checkOf(const Reading& r) {
  if (r.bad > 0) return {CodeError::NotACodeCharacter, r.firstBad};
  if (r.count != CODE_GROUPS) return {CodeError::WrongLength, r.count};
  return {};
}

}  // namespace

int codeValueOfCodePoint(char32_t c) {
  c = characters::fullWidthOf(c);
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
  if (!isUtf8(text)) return checkOf(readAll(text, false, values));
  const Reading utf8 = readAll(text, true, values);
  if (!cp932ReadsBetter(text, utf8, values)) return checkOf(utf8);
  CodeValues unused{};
  return checkOf(readAll(text, false, unused));
}

bool readsAsUtf8(std::string_view text) {
  if (!isUtf8(text)) return false;
  CodeValues values{};
  return !cp932ReadsBetter(text, readAll(text, true, values), values);
}

int readCharacters(std::string_view text, bool utf8, std::span<TextCharacter> out) {
  int count = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const int v = next(text, i, utf8, length);
    if (v != SPACE) {
      if (static_cast<std::size_t>(count) < out.size())
        out[static_cast<std::size_t>(count)] = {static_cast<std::int16_t>(v), static_cast<std::uint32_t>(i),
                                                static_cast<std::uint8_t>(length)};
      ++count;
    }
    i += length;
  }
  return count;
}

std::string_view findCodeWords(std::string_view text) {
  struct Word {
    std::size_t begin = 0, end = 0;
    int count = 0;  // characters
  };
  // White space splits the words the same in both encodings; a text that is not UTF-8 is code page 932.
  const bool utf8 = isUtf8(text);
  std::array<Word, 3> last{};  // the last three words, the latest at the end
  Word word;
  int words = 0, runs = 0;
  std::size_t runBegin = 0, runEnd = 0, firstBegin = 0;
  const auto endWord = [&] {
    if (word.count == 0) return;
    if (words++ == 0) firstBegin = word.begin;
    last = {last[1], last[2], word};
    const auto found = [&](std::size_t begin) {
      ++runs;
      runBegin = begin;
      runEnd = word.end;
    };
    if (word.count == CODE_GROUPS) found(word.begin);
    if (words >= 3 && last[0].count == 5 && last[1].count == 7 && last[2].count == 5) found(last[0].begin);
    word = {};
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const int v = next(text, i, utf8, length);
    if (v == SPACE) {
      endWord();
    } else {
      if (word.count++ == 0) word.begin = i;
      word.end = i + length;
    }
    i += length;
  }
  const std::size_t lastEnd = word.count > 0 ? word.end : last[2].end;
  endWord();
  if (runs != 1 || (runBegin == firstBegin && runEnd == lastEnd)) return {};
  return text.substr(runBegin, runEnd - runBegin);
}

CodeText codeTextOf(const CodeValues& values) {
  CodeText text{};
  char* p = text.data();
  for (int j = 0; j < CODE_GROUPS; ++j) {
    if (j == 5 || j == 12) {
      std::memcpy(p, CodeSeparator.data(), 2);
      p += 2;
    }
    std::memcpy(p, &CodeAlphabet[2 * (values[j] & 0x7F)], 2);
    p += 2;
  }
  *p = '\0';
  return text;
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

namespace {

// The fields that checkWritten compares, in the order it names the first one that differs; all within
// the bits that lowBitsNormalizeChanges covers.
constexpr Field WRITTEN_CHECKED[] = {field::client, field::target, field::searchItem, field::rewardItem};
static_assert([] {
  for (const Field f : WRITTEN_CHECKED)
    if (f.firstBit + f.width > 64) return false;
  return true;
}());

}  // namespace

CodeCheck checkWritten(const MailRecord& record) { return checkWritten(loadLittleEndian64(record.bits.data())); }

CodeCheck checkWritten(std::uint64_t lowBits) {
  static_assert(field::unset57.firstBit + field::unset57.width <= 64);
  if (((lowBits >> field::unset57.firstBit) & static_cast<std::uint64_t>(largestValue(field::unset57))) != 0)
    return {CodeError::NotWritten, 0, field::unset57};
  // The changes as one word, not a normalized copy read back field by field: this runs for every code.
  const std::uint64_t changed = MailRecord::lowBitsNormalizeChanges(lowBits);
  if (changed == 0) return {};
  for (const Field f : WRITTEN_CHECKED) {
    const std::uint64_t mask = ((std::uint64_t{1} << f.width) - 1) << f.firstBit;
    if ((changed & mask) != 0)
      return {CodeError::NotWritten, 0, f, static_cast<int>((lowBits & mask) >> f.firstBit),
              static_cast<int>(((lowBits ^ changed) & mask) >> f.firstBit)};
  }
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
