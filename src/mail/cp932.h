// Compile-time conversion of UTF-8 string literals to code page 932 (Windows Shift_JIS).
//
// Every text the program writes is kept twice as constant data: in UTF-8, as it stands readably in the
// source, and in code page 932, derived here while compiling. Nothing is converted at run time.
// The conversion covers ASCII, the kana, the full-width digits and Latin letters (which map onto JIS
// X 0208 by arithmetic) and a short table of the signs and kanji that the texts use; a literal with any
// other character does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "characters.h"

namespace cp932 {

// A code page 932 double-byte character, first byte in the high half.
using DoubleByte = std::uint16_t;

struct Mapping {
  char32_t codePoint;
  DoubleByte code;
};

// The characters outside the arithmetic ranges that the program's texts use, sorted by code point.
// Produced with tools/cp932-table.sh (glibc iconv, to CP932); the tests check every text against iconv.
inline constexpr Mapping kTable[] = {
    {U'→', 0x81A8}, {U'♀', 0x818A}, {U'♂', 0x8189}, {U'　', 0x8140}, {U'、', 0x8141}, {U'。', 0x8142},
    {U'〇', 0x815A}, {U'「', 0x8175}, {U'」', 0x8176}, {U'ー', 0x815B}, {U'下', 0x89BA}, {U'主', 0x8EE5},
    {U'了', 0x97B9}, {U'二', 0x93F1}, {U'他', 0x91BC}, {U'件', 0x8C8F}, {U'依', 0x88CB}, {U'値', 0x926C},
    {U'入', 0x93FC}, {U'八', 0x94AA}, {U'内', 0x93E0}, {U'出', 0x8F6F}, {U'別', 0x95CA}, {U'削', 0x8DED},
    {U'前', 0x914F}, {U'力', 0x97CD}, {U'助', 0x8F95}, {U'効', 0x8CF8}, {U'卜', 0x966D}, {U'口', 0x8CFB},
    {U'号', 0x8D86}, {U'合', 0x8D87}, {U'名', 0x96BC}, {U'囲', 0x88CD}, {U'場', 0x8FEA}, {U'夕', 0x975B},
    {U'外', 0x8A4F}, {U'字', 0x8E9A}, {U'完', 0x8AAE}, {U'容', 0x9765}, {U'対', 0x91CE}, {U'届', 0x93CD},
    {U'層', 0x9177}, {U'工', 0x8D48}, {U'度', 0x9378}, {U'引', 0x88F8}, {U'形', 0x8C60}, {U'成', 0x90AC},
    {U'挿', 0x917D}, {U'捜', 0x917B}, {U'救', 0x8B7E}, {U'数', 0x9094}, {U'文', 0x95B6}, {U'書', 0x8F91},
    {U'替', 0x91D6}, {U'欲', 0x977E}, {U'無', 0x96B3}, {U'番', 0x94D4}, {U'的', 0x9349}, {U'目', 0x96DA},
    {U'知', 0x926D}, {U'礼', 0x97E7}, {U'私', 0x8E84}, {U'種', 0x8EED}, {U'等', 0x9399}, {U'範', 0x94CD},
    {U'索', 0x8DF5}, {U'終', 0x8F49}, {U'続', 0x91B1}, {U'行', 0x8D73}, {U'読', 0x93C7}, {U'識', 0x8EAF},
    {U'象', 0x8FDB}, {U'込', 0x8D9E}, {U'連', 0x9841}, {U'過', 0x89DF}, {U'長', 0x92B7}, {U'除', 0x8F9C},
    {U'階', 0x8A4B}, {U'面', 0x96CA}, {U'頼', 0x978A}, {U'類', 0x97DE}, {U'！', 0x8149}, {U'＃', 0x8194},
    {U'＄', 0x8190}, {U'％', 0x8193}, {U'＆', 0x8195}, {U'（', 0x8169}, {U'）', 0x816A}, {U'＊', 0x8196},
    {U'＋', 0x817B}, {U'－', 0x817C}, {U'：', 0x8146}, {U'＝', 0x8181}, {U'＞', 0x8184}, {U'？', 0x8148},
    {U'＠', 0x8197}, {U'～', 0x8160},
};

constexpr bool tableIsSorted() {
  for (std::size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].codePoint >= kTable[i].codePoint) return false;
  return true;
}
static_assert(tableIsSorted(), "kTable must stay sorted by code point");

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

// A character that no rule or table entry covers (or a byte that is no character) cannot be converted; in a constant expression this
// is a compile error pointing here.
inline void unmappedCharacter() {}

// Code page 932 form of a non-ASCII character.
constexpr DoubleByte encodeChar(char32_t c) {
  if (c >= U'ぁ' && c <= U'ん') return fromKuten(4, static_cast<int>(c - U'ぁ') + 1);
  if (c >= U'ァ' && c <= U'ヶ') return fromKuten(5, static_cast<int>(c - U'ァ') + 1);
  if (c >= U'０' && c <= U'９') return fromKuten(3, static_cast<int>(c - U'０') + 16);
  if (c >= U'Ａ' && c <= U'Ｚ') return fromKuten(3, static_cast<int>(c - U'Ａ') + 33);
  if (c >= U'ａ' && c <= U'ｚ') return fromKuten(3, static_cast<int>(c - U'ａ') + 65);
  for (const Mapping& m : kTable)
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
constexpr std::array<char, N> encode(std::string_view utf8) {
  std::array<char, N> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t c = nextChar(utf8, i);
    if (c < 0x80) {
      out[n++] = static_cast<char>(c);
    } else {
      const DoubleByte code = encodeChar(c);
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
