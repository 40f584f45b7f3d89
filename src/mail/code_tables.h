// The constant tables of the mail code format: the order in which the record's seven-bit groups are
// shown, the 128-character alphabet that shows them, the group separator and the checksum and
// default-item constants. Changing any of them changes every code, so they are frozen.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "cp932.h"

inline constexpr int CHECKSUM_BASE = 0x69;
inline constexpr int DEFAULT_ITEM = 0x30;

inline constexpr int CODE_GROUPS = 17;      // seven-bit groups over record bits 0 to 118
inline constexpr int CODE_TEXT_BYTES = 38;  // 17 characters and 2 separators, two bytes each

// clang-format off
// Code position j shows record group GroupOrder[j] (record bits 7*g to 7*g+6).
inline constexpr std::array<int, CODE_GROUPS> GroupOrder = {
    8, 11, 2, 14, 5,                //
    15, 1, 7, 4, 0, 3, 9,           //
    13, 16, 6, 10, 12,              //
};

// The alphabet in UTF-8, eight characters a row, each row commented with the value of its first entry.
inline constexpr std::string_view CodeAlphabetUtf8 =
    "０１２３４５６７"  //   0
    "８９！＃＄％＆（"  //   8
    "）＊？＠「」＋＝"  //  16
    "＞♀♂ＡＢＣＤＥ"  //  24
    "ＦＧＨＪＫＬＭＮ"  //  32
    "ＰＱＲＳＴＵＶＷ"  //  40
    "ＸＹＺあアいイウ"  //  48
    "えエおオかカきキ"  //  56
    "けケこコさサすス"  //  64
    "せセそたタちチつ"  //  72
    "てテとトなナにニ"  //  80
    "ぬヌねネのノはハ"  //  88
    "ひヒふフほホまマ"  //  96
    "みミむムめメもモ"  // 104
    "やヤゆユよヨらる"  // 112
    "ルれろロわをヲん"; // 120
// clang-format on

inline constexpr int UTF8_CHAR_BYTES = 3;  // every code character lies in U+0800..U+FFFF
// 17 code characters and 2 separators in UTF-8, three bytes each.
inline constexpr std::size_t CODE_TEXT_UTF8_BYTES = CODE_TEXT_BYTES / 2 * UTF8_CHAR_BYTES;

// Group value v shows as the two code page 932 bytes CodeAlphabet[2v], CodeAlphabet[2v+1].
inline constexpr std::array<char, 256> CodeAlphabet = cp932::encode<256>(CodeAlphabetUtf8);

// U+3000 IDEOGRAPHIC SPACE between the groups of 5, 7 and 5 characters.
inline constexpr std::string_view CodeSeparator = cp932::bytes<"　">;
inline constexpr std::string_view CodeSeparatorUtf8 = "　";

// Value (0 to 127) of the code page 932 double byte (lead, trail), or -1 when it is no code character.
// Every code character's lead byte is 81, 82 or 83.
constexpr int codeValueOf(unsigned char lead, unsigned char trail);

namespace code_tables_detail {
inline constexpr unsigned FIRST_LEAD = 0x81;
inline constexpr unsigned LEADS = 3;

constexpr std::array<signed char, LEADS * 256> valueTable() {
  std::array<signed char, LEADS * 256> table{};
  for (auto& v : table) v = -1;
  for (int v = 0; v < 128; ++v) {
    const unsigned lead = static_cast<unsigned char>(CodeAlphabet[2 * v]);
    const unsigned trail = static_cast<unsigned char>(CodeAlphabet[2 * v + 1]);
    table[(lead - FIRST_LEAD) * 256 + trail] = static_cast<signed char>(v);
  }
  return table;
}
inline constexpr auto ValueTable = valueTable();
}  // namespace code_tables_detail

constexpr int codeValueOf(unsigned char lead, unsigned char trail) {
  using namespace code_tables_detail;
  if (lead < FIRST_LEAD || lead >= FIRST_LEAD + LEADS) return -1;
  return ValueTable[(lead - FIRST_LEAD) * 256 + trail];
}

namespace code_tables_checks {

constexpr bool groupOrderIsPermutation() {
  std::array<bool, CODE_GROUPS> seen{};
  for (int g : GroupOrder) {
    if (g < 0 || g >= CODE_GROUPS || seen[g]) return false;
    seen[g] = true;
  }
  return true;
}

constexpr bool alphabetIsDistinctDoubleBytes() {
  for (std::size_t i = 0; i < CodeAlphabet.size(); i += 2) {
    if (static_cast<unsigned char>(CodeAlphabet[i]) < 0x81) return false;
    for (std::size_t k = 0; k < i; k += 2)
      if (CodeAlphabet[k] == CodeAlphabet[i] && CodeAlphabet[k + 1] == CodeAlphabet[i + 1]) return false;
  }
  return true;
}

constexpr bool valuesRoundTrip() {
  for (int v = 0; v < 128; ++v) {
    const auto lead = static_cast<unsigned char>(CodeAlphabet[2 * v]);
    const auto trail = static_cast<unsigned char>(CodeAlphabet[2 * v + 1]);
    if (codeValueOf(lead, trail) != v) return false;
  }
  return true;
}

static_assert(groupOrderIsPermutation(), "every group is shown exactly once");
static_assert(CodeAlphabetUtf8.size() == 128 * UTF8_CHAR_BYTES, "128 three-byte characters");
static_assert(cp932::encodedSize(CodeAlphabetUtf8) == CodeAlphabet.size(), "128 double-byte characters");
static_assert(alphabetIsDistinctDoubleBytes(), "128 distinct double-byte characters");
static_assert(valuesRoundTrip(), "codeValueOf inverts CodeAlphabet");
static_assert(CodeSeparator.size() == 2 && CodeSeparatorUtf8.size() == UTF8_CHAR_BYTES);

}  // namespace code_tables_checks
