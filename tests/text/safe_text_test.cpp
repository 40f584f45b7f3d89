#include "safe_text.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "characters.h"
#include "iconv_helper.h"
#include "printable.h"

namespace {

// Every byte of `bytes` as \xHH: what an escaped character looks like.
std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

std::string shown(std::string_view bytes, Encoding stream) { return std::string(SafeText(bytes, stream).view()); }

// UTF-8 input: on a UTF-8 stream by its class; on a code page 932 stream converted where code page 932
// has the character (and shows it), else escaped whatever its class.
TEST(SafeText, EachClassOfCharacterInUtf8) {
  struct Case {
    const char* name;
    std::string input;
    std::string onUtf8;
    std::string onCp932;
  };
  static const Case kCases[] = {
      // shown as they are
      {"Latin letters", "Abé", "Abé", "Ab" + hex("é")},
      {"kana", "かなカナ", "かなカナ", toCp932("かなカナ")},
      {"CJK ideographs", "漢字", "漢字", toCp932("漢字")},
      {"half-width katakana", "ｹﾝ", "ｹﾝ", toCp932("ｹﾝ")},
      {"a mark after its base", "e\u0301", "e\u0301", "e" + hex("\u0301")},
      {"marks stacked on a base", "e\u0301\u0323", "e\u0301\u0323", "e" + hex("\u0301\u0323")},
      {"a mark after a kana", "か\u3099", "か\u3099", toCp932("か") + hex("\u3099")},
      {"digits, ASCII and Arabic-Indic", "7\u0663", "7\u0663", "7" + hex("\u0663")},
      {"punctuation", "「、」!", "「、」!", toCp932("「、」") + "!"},
      {"symbols", "♀€\u2603", "♀€\u2603", toCp932("♀") + hex("€\u2603")},
      {"the ASCII space", "a b", "a b", "a b"},
      {"U+3000", "a\u3000b", "a\u3000b", "a" + toCp932("\u3000") + "b"},
      {"a backslash, doubled", "\\x1B", "\\\\x1B", "\\\\x1B"},
      // a combining mark with no base of its own
      {"a mark opening the word", "\u0301e", hex("\u0301") + "e", hex("\u0301") + "e"},
      {"a mark after the space", "a \u0301", "a " + hex("\u0301"), "a " + hex("\u0301")},
      {"a mark after U+3000", "\u3000\u0301", "\u3000" + hex("\u0301"), toCp932("\u3000") + hex("\u0301")},
      {"a mark after an escaped character", "\x01\u0301", "\\x01" + hex("\u0301"), "\\x01" + hex("\u0301")},
      // separators other than the two spaces
      {"no-break space", "a\u00A0b", "a" + hex("\u00A0") + "b", "a" + hex("\u00A0") + "b"},
      {"em space", "a\u2003b", "a" + hex("\u2003") + "b", "a" + hex("\u2003") + "b"},
      {"line and paragraph separators", "\u2028\u2029", hex("\u2028\u2029"), hex("\u2028\u2029")},
      // controls
      {"C0: ESC and a tab", "\x1B\t", "\\x1B\\x09", "\\x1B\\x09"},
      {"DEL", "\x7F", "\\x7F", "\\x7F"},
      {"C1: CSI", "\xC2\x9B", "\\xC2\\x9B", "\\xC2\\x9B"},
      // format characters and the default-ignorable ones, even after a base
      {"bidi isolates", "a\u2066\u2067\u2068\u2069", "a" + hex("\u2066\u2067\u2068\u2069"),
       "a" + hex("\u2066\u2067\u2068\u2069")},
      {"a bidi override", "a\u202E", "a" + hex("\u202E"), "a" + hex("\u202E")},
      {"inhibit symmetric swapping", "a\u206A", "a" + hex("\u206A"), "a" + hex("\u206A")},
      {"tag characters", "a\U000E0001\U000E0068\U000E007F", "a" + hex("\U000E0001\U000E0068\U000E007F"),
       "a" + hex("\U000E0001\U000E0068\U000E007F")},
      {"variation selectors, first block", "a\uFE00\uFE0F", "a" + hex("\uFE00\uFE0F"), "a" + hex("\uFE00\uFE0F")},
      {"variation selectors, supplement", "a\U000E0100\U000E01EF", "a" + hex("\U000E0100\U000E01EF"),
       "a" + hex("\U000E0100\U000E01EF")},
      {"Mongolian vowel separator", "a\u180E", "a" + hex("\u180E"), "a" + hex("\u180E")},
      {"Hangul fillers", "\u115F\u3164\uFFA0", hex("\u115F\u3164\uFFA0"), hex("\u115F\u3164\uFFA0")},
      {"combining grapheme joiner", "a\u034F", "a" + hex("\u034F"), "a" + hex("\u034F")},
      {"zero widths, joiner, byte order mark", "a\u200B\u200D\uFEFF", "a" + hex("\u200B\u200D\uFEFF"),
       "a" + hex("\u200B\u200D\uFEFF")},
      {"soft hyphen, Arabic letter mark", "a\u00AD\u061C", "a" + hex("\u00AD\u061C"), "a" + hex("\u00AD\u061C")},
      {"Arabic number signs", "\u0600\u0601\u0602\u0603\u0604\u0605", hex("\u0600\u0601\u0602\u0603\u0604\u0605"),
       hex("\u0600\u0601\u0602\u0603\u0604\u0605")},
      {"musical formatting", "\U0001D173\U0001D17A", hex("\U0001D173\U0001D17A"), hex("\U0001D173\U0001D17A")},
      {"Egyptian hieroglyph format controls", "\U00013430\U0001343F", hex("\U00013430\U0001343F"),
       hex("\U00013430\U0001343F")},
      {"interlinear annotation", "\uFFF9\uFFFB", hex("\uFFF9\uFFFB"), hex("\uFFF9\uFFFB")},
      // private use, noncharacters, unassigned
      {"private use", "\uE000\uF8FF", hex("\uE000\uF8FF"), hex("\uE000\uF8FF")},
      {"private use, planes 15 and 16", "\U000F0000\U0010FFFD", hex("\U000F0000\U0010FFFD"),
       hex("\U000F0000\U0010FFFD")},
      {"noncharacters", "\uFDD0\uFFFE\U0010FFFF", hex("\uFDD0\uFFFE\U0010FFFF"), hex("\uFDD0\uFFFE\U0010FFFF")},
      {"unassigned", "a\u0378\U00040000", "a" + hex("\u0378\U00040000"), "a" + hex("\u0378\U00040000")},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shown(c.input, Encoding::Utf8), c.onUtf8) << c.name;
    EXPECT_EQ(shown(c.input, Encoding::Cp932), c.onCp932) << c.name << ", on a code page 932 stream";
  }
}

// Input that is no UTF-8 is read as code page 932: its characters pass only into a code page 932
// stream, and only those that map to a shown character.
TEST(SafeText, EachClassOfCharacterInCp932) {
  struct Case {
    const char* name;
    std::string input;
    std::string onUtf8;
    std::string onCp932;
  };
  static const Case kCases[] = {
      {"kana", "\x82\xA9\x83\x4A", "\\x82\\xA9\\x83\\x4A", "\x82\xA9\x83\x4A"},
      {"a half-width katakana", "\xB6", "\\xB6", "\xB6"},
      {"a kanji", "\x8A\xBF", "\\x8A\\xBF", "\x8A\xBF"},
      {"U+3000",
       "a\x81\x40"
       "b",
       "a\\x81\\x40b",
       "a\x81\x40"
       "b"},
      {"a circled digit of the NEC row", "\x87\x40", "\\x87\\x40", "\x87\x40"},
      {"an IBM extension, first and last", "\xFA\x40\xFC\x4B", "\\xFA\\x40\\xFC\\x4B", "\xFA\x40\xFC\x4B"},
      {"the user-defined area, first and last", "\xF0\x40\xF9\xFC", "\\xF0\\x40\\xF9\\xFC", "\\xF0\\x40\\xF9\\xFC"},
      {"an unassigned cell of an assigned row", "\x81\xAD", "\\x81\\xAD", "\\x81\\xAD"},
      {"an unassigned row", "\x85\x40", "\\x85\\x40", "\\x85\\x40"},
      {"past the IBM extensions", "\xFC\x4C", "\\xFC\\x4C", "\\xFC\\x4C"},
      {"single bytes that are no character", "\x80\xA0\xFD", "\\x80\\xA0\\xFD", "\\x80\\xA0\\xFD"},
      // A surrogate in UTF-8's form is no UTF-8, so the bytes are read as code page 932, where ED A0
      // is a kanji and 80 nothing.
      {"a surrogate in UTF-8's form", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\xED\xA0\\x80"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shown(c.input, Encoding::Utf8), c.onUtf8) << c.name;
    EXPECT_EQ(shown(c.input, Encoding::Cp932), c.onCp932) << c.name << ", on a code page 932 stream";
  }
}

// The table of code page 932 against the system's own conversion: a double-byte character is shown
// exactly when it converts and what it converts to is shown.
TEST(SafeText, Cp932TableAgreesWithTheSystemsConversion) {
  int shownCount = 0;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      bool expected = false;
      try {
        const std::string utf8 = fromCp932(bytes);
        char32_t c = 0;
        std::size_t length = 0;
        if (characters::decodeUtf8(utf8, 0, c, length) && length == utf8.size()) {
          const printable::Class kind = printable::classOf(c);
          expected = kind == printable::Class::Base || kind == printable::Class::Space;
        }
      } catch (const std::runtime_error&) {
      }
      const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
      EXPECT_EQ(printable::isShownCp932(code), expected) << std::hex << code;
      shownCount += expected;
    }
  }
  EXPECT_GT(shownCount, 7000) << "the conversion took most of the double-byte characters";
}

}  // namespace

namespace {

// The first SafeText::SHOWN characters are shown, and how many more there were; or that there were at
// least so many more, when only the start of the input was given. Characters count, not bytes.
TEST(SafeText, ShowsSixtyFourCharactersAndCountsTheRest) {
  struct Case {
    const char* name;
    std::string input;
    bool cut;
    std::string onUtf8;
  };
  const std::string a64(64, 'a'), kana64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "か";
    return s;
  }();
  const Case kCases[] = {
      {"64 ASCII characters", a64, false, a64},
      {"65", a64 + "b", false, a64 + "...(ほか1文字)"},
      {"64 kana and 3 more", kana64 + "かなカ", false, kana64 + "...(ほか3文字)"},
      {"escaped characters count as one each", std::string(63, 'a') + "\x1B\x1B", false,
       std::string(63, 'a') + "\\x1B...(ほか1文字)"},
      {"the start of more", a64 + "bc", true, a64 + "...(ほか2文字以上)"},
      {"the start of more, with nothing past 64", "abc", true, "abc..."},
      {"a cut character is left out", "ab\xE3\x81", true, "ab..."},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(std::string(SafeText(c.input, Encoding::Utf8, c.cut).view()), c.onUtf8) << c.name;
    EXPECT_EQ(std::string(SafeText(c.input, Encoding::Cp932, c.cut).view()), toCp932(c.onUtf8))
        << c.name << ", on a code page 932 stream";
  }
  EXPECT_EQ(std::string(SafeText::ascii(a64 + "bc").view()), a64 + "...(2 more)");
  // The longest text shown: every character escaped in four bytes.
  std::string worst;
  for (int i = 0; i < 70; ++i) worst += "\U000E0001";
  const SafeText shown(worst, Encoding::Utf8, true);
  EXPECT_EQ(shown.view().substr(0, 16), "\\xF3\\xA0\\x80\\x81");
  EXPECT_TRUE(shown.view().ends_with("...(ほか6文字以上)")) << shown.view();
}

}  // namespace
