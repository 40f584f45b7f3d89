#include "suggestions.h"

#include <cstddef>
#include <span>

#include "characters.h"
#include "mail_record.h"

namespace {

constexpr int MOST_CHARACTERS = CODE_GROUPS + 1;
constexpr int BYTE = 256;

// The checksum is right when byte 0 equals CHECKSUM_BASE plus bytes 1 to 14, mod 256: that is, when
// CHECKSUM_BASE plus the sum over the record's bits of bit * weight is 0 mod 256, where a bit of byte 0
// weighs minus its place value and a bit of the other bytes its place value in its byte. A group's
// weight is that sum over its seven bits; the checksum of a code is then one sum over its positions.
constexpr unsigned bitWeight(int bit) { return bit < 8 ? static_cast<unsigned>(BYTE - (1 << bit)) : 1u << (bit % 8); }

struct WeightTables {
  std::array<std::array<std::uint8_t, 128>, CODE_GROUPS> weight{};  // by position, value
  std::array<std::array<std::int8_t, BYTE>, CODE_GROUPS> value{};   // by position, weight: or -1
  bool distinct = true;
};

constexpr WeightTables weightTables() {
  WeightTables t;
  for (int j = 0; j < CODE_GROUPS; ++j) {
    for (auto& v : t.value[j]) v = -1;
    const int firstBit = 7 * GroupOrder[j];
    for (int v = 0; v < 128; ++v) {
      unsigned w = 0;
      for (int k = 0; k < 7; ++k)
        if (v >> k & 1) w += bitWeight(firstBit + k);
      w %= BYTE;
      t.weight[j][v] = static_cast<std::uint8_t>(w);
      if (t.value[j][w] >= 0) t.distinct = false;
      t.value[j][w] = static_cast<std::int8_t>(v);
    }
  }
  return t;
}
constexpr WeightTables Weights = weightTables();
// Each group's bits weigh seven different powers of two mod 256 (or their negatives, in byte 0).
static_assert(Weights.distinct, "no two values of a group weigh the same");

// The code points of NonCodeForms, to find a form read in UTF-8.
constexpr std::array<char32_t, NON_CODE_FORMS> formCodePoints() {
  std::array<char32_t, NON_CODE_FORMS> points{};
  std::size_t i = 0;
  for (char32_t& c : points) c = cp932::nextChar(NonCodeForms, i);
  return points;
}
constexpr auto FormCodePoints = formCodePoints();

// The place in NonCodeForms of the character `bytes`, or -1. Its narrow forms (ASCII O for Ｏ, ｿ for ソ)
// count as it, as they do for code characters.
int formOf(std::string_view bytes, bool utf8) {
  char32_t c = 0;
  if (utf8) {
    std::size_t length = 0;
    if (!characters::decodeUtf8(bytes, 0, c, length)) return -1;
  } else if (bytes.size() == 1) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b < 0x80)
      c = b;
    else if (b >= characters::HALF_WIDTH_FIRST_BYTE &&
             b < characters::HALF_WIDTH_FIRST_BYTE + characters::HALF_WIDTH_COUNT)
      c = characters::HALF_WIDTH_FIRST + (b - characters::HALF_WIDTH_FIRST_BYTE);
    else
      return -1;
  } else {
    for (std::size_t k = 0; k < NON_CODE_FORMS; ++k)
      if (bytes.size() == 2 && bytes[0] == NonCodeFormsCp932[2 * k] && bytes[1] == NonCodeFormsCp932[2 * k + 1])
        return static_cast<int>(k);
    return -1;
  }
  c = characters::fullWidthOf(c);
  for (std::size_t k = 0; k < NON_CODE_FORMS; ++k)
    if (FormCodePoints[k] == c) return static_cast<int>(k);
  return -1;
}

// The alternatives of a character of the text: none for one that is neither a code character nor a form.
const Alternatives& alternativesOf(const TypedCharacter& c);

class Search {
 public:
  Search(std::span<const TypedCharacter> chars, CodeRule rule, Suggestions& out);

  // Each runs the kinds of slip that a text of its length can hold, in SlipKind order.
  void seventeen();
  void sixteen();
  void eighteen();

 private:
  unsigned weight(int position, int value) const { return value < 0 ? 0 : Weights.weight[position][value]; }
  // The one value at `position` that makes the checksum right when the other positions weigh `rest`.
  int valueFor(int position, unsigned rest) const {
    return Weights.value[position][(2 * BYTE - CHECKSUM_BASE - rest % BYTE) % BYTE];
  }
  static bool checksumRight(unsigned sum) { return (CHECKSUM_BASE + sum) % BYTE == 0; }
  // The kind of slip that turns the code value `to` into the text's character at `position`, if any.
  const Alternative* alternative(int position, int to) const;
  // The text's code values as a code; its wrong characters as 0 until replaced.
  CodeValues textCode() const;

  Change replace(int position, int to) const { return {ChangeType::Replace, pos(position), chars_[position], u8(to)}; }
  void offer(const CodeValues& code, SlipKind kind, const Change& first, const Change* second = nullptr);

  static std::uint8_t pos(int p) { return static_cast<std::uint8_t>(p); }
  static std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

  std::span<const TypedCharacter> chars_;
  CodeRule rule_;
  Suggestions& out_;
  std::array<int, 2> wrong_{};  // positions of the characters that are no code character
  int wrongCount_ = 0;
};

Search::Search(std::span<const TypedCharacter> chars, CodeRule rule, Suggestions& out)
    : chars_(chars), rule_(rule), out_(out) {
  for (std::size_t j = 0; j < chars.size(); ++j)
    if (chars[j].value < 0 && wrongCount_++ < 2) wrong_[wrongCount_ - 1] = static_cast<int>(j);
}

const Alternatives& alternativesOf(const TypedCharacter& c) {
  static constexpr Alternatives NONE{};
  return c.value >= 0  ? CodeAlternatives[static_cast<std::size_t>(c.value)]
         : c.form >= 0 ? FormAlternatives[static_cast<std::size_t>(c.form)]
                       : NONE;
}

const Alternative* Search::alternative(int position, int to) const {
  const Alternatives& list = alternativesOf(chars_[position]);
  for (std::size_t i = 0; i < list.count; ++i)
    if (list.items[i].value == to) return &list.items[i];
  return nullptr;
}

CodeValues Search::textCode() const {
  CodeValues code{};
  for (int j = 0; j < CODE_GROUPS; ++j) code[j] = u8(chars_[j].value < 0 ? 0 : chars_[j].value);
  return code;
}

void Search::offer(const CodeValues& code, SlipKind kind, const Change& first, const Change* second) {
  MailRecord record;
  if (!readCodeValues(code, record).ok()) return;
  if (rule_ == CodeRule::Written && !checkWritten(record).ok()) return;
  if (out_.count == SHOWN_SUGGESTIONS) {
    ++out_.more;
    return;
  }
  Suggestion& s = out_.shown[out_.count++];
  s.code = code;
  s.kind = kind;
  s.changes[0] = first;
  s.changeCount = 1;
  if (second) s.changes[s.changeCount++] = *second;
}

void Search::seventeen() {
  if (wrongCount_ > 2) return;
  unsigned total = 0;
  for (int j = 0; j < CODE_GROUPS; ++j) total += weight(j, chars_[j].value);
  const CodeValues text = textCode();

  // One character replaced: at most one value per position has a right checksum, and it is a slip of
  // the first kind, the second or only of the last. With a wrong character, only it can be the slip.
  std::array<int, CODE_GROUPS> single{};
  for (int j = 0; j < CODE_GROUPS; ++j) {
    const bool may = wrongCount_ == 0 || (wrongCount_ == 1 && wrong_[0] == j);
    single[j] = may ? valueFor(j, total - weight(j, chars_[j].value)) : -1;
    if (single[j] == chars_[j].value) single[j] = -1;
  }
  for (const SlipKind kind : {SlipKind::OtherScript, SlipKind::LookAlike}) {
    for (int j = 0; j < CODE_GROUPS; ++j) {
      const Alternative* a = single[j] < 0 ? nullptr : alternative(j, single[j]);
      if (!a || a->kind != kind) continue;
      CodeValues code = text;
      code[j] = u8(single[j]);
      offer(code, kind, replace(j, single[j]));
    }
  }

  if (wrongCount_ == 0) {
    for (int i = 0; i + 1 < CODE_GROUPS; ++i) {
      const int a = chars_[i].value, b = chars_[i + 1].value;
      if (a == b) continue;
      if (!checksumRight(total - weight(i, a) - weight(i + 1, b) + weight(i, b) + weight(i + 1, a))) continue;
      CodeValues code = text;
      code[i] = u8(b);
      code[i + 1] = u8(a);
      offer(code, SlipKind::Swap, {ChangeType::Swap, pos(i), {}, 0});
    }
  }

  // Two slips of the first two kinds: for each first slip, the one value at each later position that
  // puts the checksum right, if it is a slip there too. Each wrong character must be one of the two, so
  // the first stands at the first wrong one when there are two, and at or before it when there is one.
  const int firstFrom = wrongCount_ == 2 ? wrong_[0] : 0;
  const int firstTo = wrongCount_ == 0 ? CODE_GROUPS - 1 : wrong_[0];
  for (int i = firstFrom; i <= firstTo; ++i) {
    const TypedCharacter& c = chars_[i];
    const Alternatives& list = alternativesOf(c);
    for (int j = i + 1; j < CODE_GROUPS; ++j) {
      if (wrongCount_ == 1 && i != wrong_[0] && j != wrong_[0]) continue;
      if (wrongCount_ == 2 && j != wrong_[1]) continue;
      const unsigned others = total - weight(i, c.value) - weight(j, chars_[j].value);
      for (std::size_t k = 0; k < list.count; ++k) {
        const int a = list.items[k].value;
        const int b = valueFor(j, others + weight(i, a));
        if (b < 0 || !alternative(j, b)) continue;
        if (j == i + 1 && a == chars_[j].value && b == c.value) continue;  // a swap, offered above
        CodeValues code = text;
        code[i] = u8(a);
        code[j] = u8(b);
        const Change second = replace(j, b);
        offer(code, SlipKind::TwoSlips, replace(i, a), &second);
      }
    }
  }

  for (int j = 0; j < CODE_GROUPS; ++j) {
    if (single[j] < 0 || alternative(j, single[j])) continue;
    CodeValues code = text;
    code[j] = u8(single[j]);
    offer(code, SlipKind::AnyOne, replace(j, single[j]));
  }
}

void Search::sixteen() {
  if (wrongCount_ > 0) return;
  // With the missing character put in at p, positions before p keep their characters and the later
  // ones hold the text's from p on: weights before p summed forward, after p backward.
  std::array<unsigned, CODE_GROUPS + 1> before{}, after{};
  for (int p = 0; p < CODE_GROUPS - 1; ++p) before[p + 1] = before[p] + weight(p, chars_[p].value);
  for (int p = CODE_GROUPS - 2; p >= 0; --p) after[p] = after[p + 1] + weight(p + 1, chars_[p].value);
  for (int p = 0; p < CODE_GROUPS; ++p) {
    const int v = valueFor(p, before[p] + after[p]);
    // Putting a character in before or after its own twin gives the same code: keep the first place.
    if (v < 0 || (p > 0 && chars_[p - 1].value == v)) continue;
    CodeValues code{};
    for (int j = 0; j < CODE_GROUPS; ++j) code[j] = u8(j < p ? chars_[j].value : j == p ? v : chars_[j - 1].value);
    offer(code, SlipKind::LeftOutOrExtra, {ChangeType::Insert, pos(p), {}, u8(v)});
  }
}

void Search::eighteen() {
  if (wrongCount_ > 1) return;
  // With the character at p taken out, positions before p keep theirs and the later ones hold the
  // text's from p + 1 on.
  std::array<unsigned, MOST_CHARACTERS + 1> before{}, after{};
  for (int p = 0; p < CODE_GROUPS; ++p) before[p + 1] = before[p] + weight(p, chars_[p].value);
  for (int p = CODE_GROUPS - 1; p >= 0; --p) after[p] = after[p + 1] + weight(p, chars_[p + 1].value);
  for (int p = 0; p < MOST_CHARACTERS; ++p) {
    if (wrongCount_ == 1 && p != wrong_[0]) continue;
    if (p > 0 && chars_[p - 1].value == chars_[p].value) continue;  // the same code as taking out p - 1
    if (!checksumRight(before[p] + after[p])) continue;
    CodeValues code{};
    for (int j = 0; j < CODE_GROUPS; ++j) code[j] = u8(chars_[j < p ? j : j + 1].value);
    offer(code, SlipKind::LeftOutOrExtra, {ChangeType::Delete, pos(p), chars_[p], 0});
  }
}

}  // namespace

Suggestions suggestCodes(std::string_view text, CodeRule rule) {
  Suggestions out;
  MailRecord record;
  if (readCode(text, record, rule).ok()) return out;

  const bool utf8 = readsAsUtf8(text);
  std::array<TextCharacter, MOST_CHARACTERS> read{};
  const int n = readCharacters(text, utf8, read);
  if (n < CODE_GROUPS - 1 || n > MOST_CHARACTERS) return out;

  std::array<TypedCharacter, MOST_CHARACTERS> chars{};
  for (int j = 0; j < n; ++j) {
    TypedCharacter& c = chars[j];
    c.value = read[j].value;
    c.size = read[j].size;
    for (std::size_t k = 0; k < c.size; ++k) c.bytes[k] = text[read[j].offset + k];
    if (c.value < 0) c.form = static_cast<std::int16_t>(formOf(c.view(), utf8));
  }
  Search search(std::span<const TypedCharacter>(chars.data(), static_cast<std::size_t>(n)), rule, out);
  if (n == CODE_GROUPS)
    search.seventeen();
  else if (n == CODE_GROUPS - 1)
    search.sixteen();
  else
    search.eighteen();
  return out;
}
