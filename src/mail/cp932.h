// Compile-time conversion of UTF-8 string literals to code page 932 (Windows Shift_JIS).
//
// The code alphabet, and every text the programs write, is kept twice as constant data: in UTF-8, as it
// stands readably in the source, and in code page 932, derived here while compiling. Nothing is converted
// at run time. The conversion covers ASCII, the kana, the full-width digits and Latin letters (which map
// onto JIS X 0208 by arithmetic) and a short table of the code alphabet's signs; the texts bring a table
// of their own signs and kanji (text_cp932.h). A literal with any other character does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "characters.h"

namespace cp932 {

// A code page 932 double-byte character, first byte in the high half.
using DoubleByte = std::uint16_t;

struct Mapping {
  char32_t codePoint;
  DoubleByte code;
};

// The code alphabet's characters outside the arithmetic ranges, and the kanji that are taken for some of
// them (slips.h), sorted by code point. Produced with tools/cp932-table.sh (glibc iconv, to CP932); the
// tests check the alphabet and those kanji against iconv.
// clang-format off
inline constexpr Mapping kTable[] = {
    {U'♀', 0x818A}, {U'♂', 0x8189}, {U'　', 0x8140}, {U'〇', 0x815A}, {U'「', 0x8175}, {U'」', 0x8176},
    {U'二', 0x93F1}, {U'八', 0x94AA}, {U'力', 0x97CD}, {U'卜', 0x966D}, {U'口', 0x8CFB}, {U'夕', 0x975B},
    {U'工', 0x8D48}, {U'！', 0x8149}, {U'＃', 0x8194}, {U'＄', 0x8190}, {U'％', 0x8193}, {U'＆', 0x8195},
    {U'（', 0x8169}, {U'）', 0x816A}, {U'＊', 0x8196}, {U'＋', 0x817B}, {U'＝', 0x8181}, {U'＞', 0x8184},
    {U'？', 0x8148}, {U'＠', 0x8197},
};
// clang-format on

constexpr bool isSorted(std::span<const Mapping> table) {
  for (std::size_t i = 1; i < table.size(); ++i)
    if (table[i - 1].codePoint >= table[i].codePoint) return false;
  return true;
}
static_assert(isSorted(kTable), "kTable must stay sorted by code point");

// Shift_JIS form of JIS X 0208 row `row`, cell `cell` (both 1 to 94).
constexpr DoubleByte fromKuten(int row, int cell) {
  const int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  int trail = 0;
  if (row % 2 == 1)
    trail = cell + 0x3F + (cell >= 64 ? 1 : 0);  // 0x7F is never a trail byte
  else
    trail = cell + 0x9E;
  return static_cast<DoubleByte>(lead << 8 | trail);
}

// A character that no rule or table entry covers (or a byte that is no character) cannot be converted; in a constant
// expression this is a compile error pointing here.
inline void unmappedCharacter() {}

// Code page 932 form of a non-ASCII character, looked up in `more` when no rule or kTable covers it.
constexpr DoubleByte encodeChar(char32_t c, std::span<const Mapping> more) {
  if (c >= U'ぁ' && c <= U'ん') return fromKuten(4, static_cast<int>(c - U'ぁ') + 1);
  if (c >= U'ァ' && c <= U'ヶ') return fromKuten(5, static_cast<int>(c - U'ァ') + 1);
  if (c >= U'０' && c <= U'９') return fromKuten(3, static_cast<int>(c - U'０') + 16);
  if (c >= U'Ａ' && c <= U'Ｚ') return fromKuten(3, static_cast<int>(c - U'Ａ') + 33);
  if (c >= U'ａ' && c <= U'ｚ') return fromKuten(3, static_cast<int>(c - U'ａ') + 65);
  for (const Mapping& m : kTable)
    if (m.codePoint == c) return m.code;
  for (const Mapping& m : more)
    if (m.codePoint == c) return m.code;
  unmappedCharacter();
  return 0;
}

// Decodes the UTF-8 character at s[i] and advances i past it. The literals are the program's own; one
// that is not well-formed UTF-8 does not compile.
constexpr char32_t nextChar(std::string_view s, std::size_t& i) {
  char32_t c = 0;
  std::size_t length = 0;
  if (!characters::decodeUtf8(s, i, c, length)) unmappedCharacter();
  i += length;
  return c;
}

// Number of code page 932 bytes that `utf8` converts to.
constexpr std::size_t encodedSize(std::string_view utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) n += nextChar(utf8, i) < 0x80 ? 1 : 2;
  return n;
}

template <std::size_t N>
constexpr std::array<char, N> encode(std::string_view utf8, std::span<const Mapping> more = {}) {
  std::array<char, N> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = nextChar(utf8, i);
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else {
      const DoubleByte code = encodeChar(c, more);
      out[n++] = static_cast<char>(code >> 8);
      out[n++] = static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

// A string literal as a template argument, so that its converted bytes can be a static constant.
template <std::size_t N>
struct Literal {
  char chars[N];
  consteval Literal(const char (&s)[N]) {  // NOLINT: implicit on purpose, `bytes<"...">` reads well
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <Literal L>
struct Converted {
  static constexpr auto data = encode<encodedSize(L.view())>(L.view());
};

// The code page 932 bytes of the UTF-8 literal L, without a terminating zero.
template <Literal L>
inline constexpr std::string_view bytes{Converted<L>::data.data(), Converted<L>::data.size()};

static_assert("あ"[0] == '\xE3', "source and execution character sets must be UTF-8");

}  // namespace cp932
