// The slips people make when they copy a mail code by hand, as tables of which characters are taken for
// which. The search for the codes that a rejected text was meant to be (suggestions.h) tries them first.
//
// Each row of a table is a group of characters that are taken for one another, so a character's
// alternatives are the other code characters of its rows. A few characters that are no code character
// stand in the rows too (ソ, 力, 〇, ...): a person writes them where a code character was meant, and the
// search reads them as that slip instead of only as a wrong character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code_tables.h"
#include "cp932.h"

// How a copy went wrong, in the order in which people make the slips: the likeliest first.
enum class SlipKind : std::uint8_t {
  OtherScript = 1,  // one character in the other kana script of the same reading (け for ケ)
  LookAlike,        // one character for another of like shape (０ for Ｄ)
  Swap,             // two neighbours swapped
  TwoSlips,         // two slips of the first two kinds
  LeftOutOrExtra,   // one character left out, or one too many
  AnyOne,           // any one character wrong
};

// The characters outside the alphabet that stand in the rows below, each in exactly one row.
inline constexpr std::string_view NonCodeForms = "うソツラレワン〇ＯＩ力口二工夕卜八";

// An input method hands a reading over in the script it was set to, so a kana of the code comes out in
// the other one. Every kana of the alphabet beside its twin, hiragana first; where only one of the two is
// a code character, the other is one of NonCodeForms (ソ for そ, う for ウ).
inline constexpr std::string_view SameReading[] = {
    "あア", "いイ", "うウ", "えエ", "おオ", "かカ", "きキ", "けケ",  //  0
    "こコ", "さサ", "すス", "せセ", "そソ", "たタ", "ちチ", "つツ",  //  8
    "てテ", "とト", "なナ", "にニ", "ぬヌ", "ねネ", "のノ", "はハ",  // 16
    "ひヒ", "ふフ", "ほホ", "まマ", "みミ", "むム", "めメ", "もモ",  // 24
    "やヤ", "ゆユ", "よヨ", "らラ", "るル", "れレ", "ろロ", "わワ",  // 32
    "をヲ", "んン",                                                  // 40
};

// Characters of like shape, one group a row.
inline constexpr std::string_view LookAlike[] = {
    "０ＤＱ〇Ｏ",  // a ring, a tail or a flat side apart; the alphabet leaves Ｏ out for this very reason
    "１Ｉ",        // one upright stroke; the alphabet leaves Ｉ out too
    "２Ｚ",        // the same zigzag, the top curved or straight
    "５Ｓ",        // the same double bend, the top square or round
    "６Ｇ",        // a curl that closes or opens at the bottom
    "８Ｂ",        // two bowls, the left side round or straight
    "ＵＶ",        // a round or a pointed bottom
    "♀♂",          // the same ring, a cross below or an arrow above
    "「」",        // one bracket, turned round
    "（）",        // one parenthesis, turned round
    "るろ",        // the same stroke, with or without a closing loop
    "ぬめ",        // the same shape, with or without a closing loop
    "ねれわ",      // the same left stroke, the right one ending in a loop, a hook or a curve
    "はほ",        // one crossing stroke more or less
    "さち",        // mirror images of each other
    "カ力",        // katakana ka and the kanji for strength
    "ロ口",        // katakana ro and the kanji for mouth
    "ニ二",        // katakana ni and the kanji for two
    "エ工",        // katakana e and the kanji for craft
    "タ夕",        // katakana ta and the kanji for evening
    "ト卜",        // katakana to and the kanji for divination
    "ハ八",        // katakana ha and the kanji for eight
};

// A code character that a slip of `kind` may have turned into the character read.
struct Alternative {
  std::uint8_t value;
  SlipKind kind;
};

inline constexpr std::size_t MAX_ALTERNATIVES = 4;

// The alternatives of one character, in table order: its same-reading twin first, then its look-alikes.
struct Alternatives {
  std::array<Alternative, MAX_ALTERNATIVES> items{};
  std::uint8_t count = 0;
};

namespace slips_detail {

constexpr std::size_t UTF8_BYTES = 3;  // every character of the tables lies in U+0800..U+FFFF

constexpr char32_t decode(std::string_view s, std::size_t k) {
  std::size_t i = k * UTF8_BYTES;
  return cp932::nextChar(s, i);
}
constexpr std::size_t length(std::string_view s) { return s.size() / UTF8_BYTES; }

// The code points of a table's characters, decoded once: the checks below look them up many times.
template <std::size_t N>
constexpr std::array<char32_t, N> codePoints(std::string_view s) {
  std::array<char32_t, N> points{};
  for (std::size_t k = 0; k < N; ++k) points[k] = decode(s, k);
  return points;
}
inline constexpr auto AlphabetPoints = codePoints<128>(CodeAlphabetUtf8);
inline constexpr auto FormPoints = codePoints<length(NonCodeForms)>(NonCodeForms);

constexpr int codeValueOf(char32_t c) {
  for (int v = 0; v < 128; ++v)
    if (AlphabetPoints[static_cast<std::size_t>(v)] == c) return v;
  return -1;
}
constexpr int formOf(char32_t c) {
  for (std::size_t k = 0; k < FormPoints.size(); ++k)
    if (FormPoints[k] == c) return static_cast<int>(k);
  return -1;
}

}  // namespace slips_detail

inline constexpr std::size_t NON_CODE_FORMS = slips_detail::length(NonCodeForms);

// The code page 932 bytes of NonCodeForms: form k is bytes 2k and 2k + 1.
inline constexpr std::array<char, 2 * NON_CODE_FORMS> NonCodeFormsCp932 =
    cp932::encode<2 * NON_CODE_FORMS>(NonCodeForms);

namespace slips_detail {

struct Tables {
  std::array<Alternatives, 128> code{};             // by code value
  std::array<Alternatives, NON_CODE_FORMS> form{};  // by index in NonCodeForms
  bool fits = true;                                 // no list overflowed and none holds a value twice
};

constexpr void add(Alternatives& a, int value, SlipKind kind, bool& fits) {
  for (std::size_t i = 0; i < a.count; ++i)
    if (a.items[i].value == value) fits = false;
  if (a.count == MAX_ALTERNATIVES) {
    fits = false;
    return;
  }
  a.items[a.count++] = {static_cast<std::uint8_t>(value), kind};
}

constexpr void addRow(Tables& t, std::string_view row, SlipKind kind) {
  for (std::size_t i = 0; i < length(row); ++i) {
    const char32_t from = decode(row, i);
    for (std::size_t k = 0; k < length(row); ++k) {
      const int to = codeValueOf(decode(row, k));
      if (k == i || to < 0) continue;
      const int v = codeValueOf(from);
      if (v >= 0)
        add(t.code[static_cast<std::size_t>(v)], to, kind, t.fits);
      else
        add(t.form[static_cast<std::size_t>(formOf(from))], to, kind, t.fits);
    }
  }
}

constexpr Tables tables() {
  Tables t;
  for (std::string_view row : SameReading) addRow(t, row, SlipKind::OtherScript);
  for (std::string_view row : LookAlike) addRow(t, row, SlipKind::LookAlike);
  return t;
}
inline constexpr Tables Built = tables();

}  // namespace slips_detail

// The alternatives of each code value, and of each of NonCodeForms.
inline constexpr const std::array<Alternatives, 128>& CodeAlternatives = slips_detail::Built.code;
inline constexpr const std::array<Alternatives, NON_CODE_FORMS>& FormAlternatives = slips_detail::Built.form;

namespace slips_checks {
using namespace slips_detail;

// Every character of every row is a code character or one of NonCodeForms, and no row repeats one.
constexpr bool rowsHoldKnownCharacters(std::string_view row) {
  for (std::size_t i = 0; i < length(row); ++i) {
    const char32_t c = decode(row, i);
    if (codeValueOf(c) < 0 && formOf(c) < 0) return false;
    for (std::size_t k = 0; k < i; ++k)
      if (decode(row, k) == c) return false;
  }
  return row.size() == length(row) * UTF8_BYTES && length(row) >= 2;
}

constexpr bool everyRowIsKnown() {
  for (std::string_view row : SameReading)
    if (!rowsHoldKnownCharacters(row)) return false;
  for (std::string_view row : LookAlike)
    if (!rowsHoldKnownCharacters(row)) return false;
  return true;
}

// Each pair is a hiragana and the katakana of the same reading, which Unicode keeps 0x60 apart.
constexpr bool pairsShareTheirReading() {
  for (std::string_view row : SameReading)
    if (length(row) != 2 || decode(row, 0) < U'ぁ' || decode(row, 0) > U'ゖ' || decode(row, 1) != decode(row, 0) + 0x60)
      return false;
  return true;
}

constexpr int pairsInTheAlphabet() {
  int n = 0;
  for (std::string_view row : SameReading)
    if (codeValueOf(decode(row, 0)) >= 0 && codeValueOf(decode(row, 1)) >= 0) ++n;
  return n;
}

// Every one of NonCodeForms is outside the alphabet, stands in exactly one row and has an alternative.
constexpr bool formsAreOutsideAndListed() {
  for (std::size_t k = 0; k < NON_CODE_FORMS; ++k) {
    const char32_t c = decode(NonCodeForms, k);
    if (codeValueOf(c) >= 0 || formOf(c) != static_cast<int>(k)) return false;
    int rows = 0;
    for (std::string_view row : SameReading)
      for (std::size_t i = 0; i < length(row); ++i) rows += decode(row, i) == c;
    for (std::string_view row : LookAlike)
      for (std::size_t i = 0; i < length(row); ++i) rows += decode(row, i) == c;
    if (rows != 1 || Built.form[k].count == 0) return false;
  }
  return true;
}

static_assert(everyRowIsKnown(), "every character in a row is a code character or one of NonCodeForms");
static_assert(pairsShareTheirReading(), "each same-reading pair is a hiragana and its katakana");
static_assert(pairsInTheAlphabet() == 35, "the alphabet holds 35 kana in both scripts");
static_assert(std::size(SameReading) == 42, "and 7 in one script only");
static_assert(formsAreOutsideAndListed(), "each non-code form is outside the alphabet and in one row");
static_assert(NonCodeForms.size() == NON_CODE_FORMS * UTF8_BYTES, "three-byte characters only");
static_assert(Built.fits, "every character has at most MAX_ALTERNATIVES distinct alternatives");

}  // namespace slips_checks
