#include "code_reader.h"

#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "iconv_helper.h"
#include "mail_record.h"
#include "suggestions.h"

namespace {

using Bytes = std::array<std::uint8_t, RECORD_BYTES>;

std::string show(const Bytes& b) {
  std::string s;
  static constexpr char hex[] = "0123456789ABCDEF";
  for (std::uint8_t x : b) {
    s += hex[x >> 4];
    s += hex[x & 0xF];
    s += ' ';
  }
  return s;
}

// The code of a record's bits exactly as they stand (no normalize, no checksum), rendered here by
// fields so that records the encoder never makes can be written as codes too.
std::string utf8CodeOf(const MailRecord& r) {
  std::string s;
  for (int j = 0; j < CODE_GROUPS; ++j) {
    if (j == 5 || j == 12) s += "　";
    const int v = r.getField(7 * GroupOrder[j], 7);
    s += CodeAlphabetUtf8.substr(static_cast<std::size_t>(v) * 3, 3);
  }
  return s;
}

void fixChecksum(MailRecord& r) {
  unsigned sum = CHECKSUM_BASE;
  for (int i = 1; i < RECORD_BYTES; ++i) sum += r.bits[i];
  r.bits[0] = static_cast<std::uint8_t>(sum);
}

CodeCheck read(std::string_view text, MailRecord& r) { return readCode(text, r); }

TEST(CodeReader, RandomRecordsReadBackFromBothEncodings) {
  std::mt19937 rng(20240607);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 3000; ++n) {
    MailRecord original;
    for (auto& b : original.bits) b = static_cast<std::uint8_t>(byte(rng));
    original.setField(field::bit119, 0);   // nothing in the program sets it, and no group shows it
    original.setField(field::unset57, 0);  // nor this, which a code may carry but no encoder writes
    const CodeText& text = original.encode();
    const std::string cp932(text.data(), CODE_TEXT_BYTES);
    const std::string utf8 = fromCp932(cp932);

    for (const std::string& code : {cp932, utf8}) {
      MailRecord back;
      const CodeCheck check = read(code, back);
      ASSERT_TRUE(check.ok()) << "record " << show(original.bits) << " error " << static_cast<int>(check.error)
                              << " at " << check.position;
      ASSERT_EQ(back.bits, original.bits) << "record " << show(original.bits) << " read " << show(back.bits);
      for (const Field& f : field::all) ASSERT_EQ(back.getField(f), original.getField(f)) << "bit " << f.firstBit;
    }
  }
}

struct Example {
  const char* name;
  const char* code;
  Bytes bits;
};
const Example kExamples[] = {
    {"help me",
     "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ",
     {0x87, 0x05, 0xC8, 0x90, 0x01, 0x46, 0xC8, 0x00, 0x05, 0x69, 0x82, 0xC2, 0x00, 0x00, 0x00}},
    {"help someone, no target",
     "００Ｆ０け　０Ｒか０す０３　セ０♀なＦ",
     {0x46, 0x15, 0x08, 0x00, 0x00, 0x66, 0x78, 0x80, 0x01, 0x15, 0x00, 0x4A, 0x02, 0x00, 0x00}},
    {"take me, largest id",
     "０んけ０ケ　０た「＋きＬん　え０セんマ",
     {0xBE, 0x25, 0xB0, 0x64, 0x09, 0x26, 0x29, 0x80, 0xFF, 0xFF, 0x7F, 0xC6, 0x01, 0x00, 0x00}},
    {"deliver, zeros",
     "００Ｇ０４　０！Ｘ１６００　８０００８",
     {0x06, 0x45, 0x08, 0x10, 0x20, 0x00, 0x60, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00}},
};

TEST(CodeReader, WorkedExamplesGiveTheirRecords) {
  for (const Example& e : kExamples) {
    for (const std::string& code : {std::string(e.code), toCp932(e.code)}) {
      MailRecord r;
      EXPECT_TRUE(read(code, r).ok()) << e.name;
      EXPECT_EQ(r.bits, e.bits) << e.name << ": read " << show(r.bits);
    }
  }
}

// Every way a person might copy the first example down, in UTF-8 and again in code page 932.
TEST(CodeReader, AcceptsSpacingAndAsciiForms) {
  struct Case {
    const char* name;
    const char* text;
  };
  static const Case kCases[] = {
      {"printed", "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ"},
      {"no separators", "０＠Ｆ０け０＃ほ♀７６！＞０＊ＫＰ"},
      {"ASCII spaces", "０＠Ｆ０け ０＃ほ♀７６！ ＞０＊ＫＰ"},
      {"spaces everywhere", " \t０ ＠　Ｆ０\tけ  ０＃ほ♀７６！　　＞０＊ＫＰ \r"},
      {"CR LF left on", "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ\r\n"},
      {"ASCII forms", "0@F0け 0#ほ♀76! >0*KP"},
      {"ASCII and full width mixed", "0＠F０け 0＃ほ♀７6! ＞0＊KＰ"},
  };
  MailRecord expected;
  ASSERT_TRUE(read(kExamples[0].code, expected).ok());
  for (const Case& c : kCases) {
    for (const std::string& text : {std::string(c.text), toCp932(c.text)}) {
      MailRecord r;
      const CodeCheck check = read(text, r);
      EXPECT_TRUE(check.ok()) << c.name << ": error " << static_cast<int>(check.error) << " at " << check.position;
      EXPECT_EQ(r.bits, expected.bits) << c.name;
    }
  }

  MailRecord ascii;
  ASSERT_TRUE(read("00G04 0!X1600 80008", ascii).ok()) << "a code typed on a plain keyboard";
  EXPECT_EQ(ascii.bits, kExamples[3].bits);
}

// The ASCII forms are exactly the listed characters, each read as its full-width twin.
TEST(CodeReader, AsciiFormsAreTheListedCharacters) {
  const std::string_view listed = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ!#$%&()*?@+=>";
  for (char32_t c = 0x21; c <= 0x7E; ++c) {
    int expected = -1;
    if (listed.find(static_cast<char>(c)) != std::string_view::npos) {
      // The full-width twin is U+FF01..U+FF5E, three bytes EF BC xx or EF BD xx in UTF-8.
      const char32_t wide = c + 0xFEE0;
      const char utf8[] = {static_cast<char>(0xE0 | (wide >> 12)), static_cast<char>(0x80 | ((wide >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (wide & 0x3F))};
      const std::size_t at = CodeAlphabetUtf8.find(std::string_view(utf8, 3));
      ASSERT_NE(at, std::string_view::npos) << static_cast<char>(c);
      expected = static_cast<int>(at / 3);
    }
    EXPECT_EQ(codeValueOfCodePoint(c), expected) << "ASCII '" << static_cast<char>(c) << "'";
  }
  EXPECT_EQ(codeValueOfCodePoint(U'Ｉ'), -1);
  EXPECT_EQ(codeValueOfCodePoint(U'ｋ'), -1);
  EXPECT_EQ(codeValueOfCodePoint(U'ん'), 127);
  EXPECT_EQ(codeValueOfCodePoint(U'♂'), 26);
}

TEST(CodeReader, ReportsWhyTextIsNoCode) {
  struct Case {
    const char* name;
    std::string text;  // UTF-8; also tried in code page 932 where iconv can write it
    CodeCheck expected;
  };
  const CodeCheck checksum{CodeError::ChecksumMismatch, 0};
  const auto wrongLength = [](int n) { return CodeCheck{CodeError::WrongLength, n}; };
  const auto badAt = [](int n) { return CodeCheck{CodeError::NotACodeCharacter, n}; };
  const std::string code = "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ";
  const Case kCases[] = {
      {"empty", "", wrongLength(0)},
      {"white space only", " \t　\r", wrongLength(0)},
      {"one short", "０＠Ｆ０け　０＃ほ♀７６！　＞０＊Ｋ", wrongLength(16)},
      {"one over", code + "０", wrongLength(18)},
      {"twice", code + " " + code, wrongLength(34)},
      {"lower-case letter", "０＠ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ", badAt(3)},
      {"lower-case ASCII", "0@f0け 0#ほ♀76! >0*KP", badAt(3)},
      {"ASCII I", "I＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ", badAt(1)},
      {"full-width O last", "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＯ", badAt(17)},
      {"minus sign", "０＠Ｆ０け　０＃ほ♀７６－　＞０＊ＫＰ", badAt(12)},
      {"ASCII minus", "０＠Ｆ０け　０＃ほ♀７６-　＞０＊ＫＰ", badAt(12)},
      {"kanji", "０＠Ｆ０け　文＃ほ♀７６！　＞０＊ＫＰ", badAt(6)},
      {"bad character outranks length", "ab", badAt(1)},
      {"bad character after 17", code + "x", badAt(18)},
      {"one character changed", "１＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ", checksum},
      {"checksum character changed", "０＠Ｆ０け　０＃ほ♀７５！　＞０＊ＫＰ", checksum},
      {"two characters swapped", "＠０Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ", checksum},
  };
  for (const Case& c : kCases) {
    for (const std::string& text : {c.text, toCp932(c.text)}) {
      MailRecord r;
      const CodeCheck got = read(text, r);
      EXPECT_EQ(got.error, c.expected.error) << c.name;
      EXPECT_EQ(got.position, c.expected.position) << c.name;
    }
  }
}

// Bytes that only make sense in one encoding, and text mixing the two: a text that is not valid UTF-8
// is read as code page 932 throughout.
TEST(CodeReader, ReadsInvalidUtf8AsCp932) {
  struct Case {
    const char* name;
    std::string text;
    CodeCheck expected;
  };
  const std::string code = toCp932("０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ");
  const std::string first16 = code.substr(0, code.size() - 2);
  const Case kCases[] = {
      {"half-width katakana that is no code character", "\xBC" + code.substr(2), {CodeError::NotACodeCharacter, 1}},
      {"half-width katakana that is one", "\xB1" + code.substr(2), {CodeError::ChecksumMismatch, 0}},
      {"lead byte at the end", first16 + "\x82", {CodeError::NotACodeCharacter, 17}},
      {"lead byte before ASCII",
       first16 + "\x82"
                 "0",
       {CodeError::NotACodeCharacter, 17}},
      {"unused byte 80", code.substr(0, 4) + "\x80" + code.substr(4), {CodeError::NotACodeCharacter, 3}},
      {"a UTF-8 character in code page 932",
       code.substr(0, 4) + "Ｆ" + code.substr(6),
       {CodeError::NotACodeCharacter, 3}},
      {"truncated UTF-8",
       std::string("０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ").substr(0, 56),
       {CodeError::NotACodeCharacter, 1}},
      {"code page 932 space in ASCII",
       "00G04\x81\x40"
       "0!X1600 80008",
       {}},
  };
  for (const Case& c : kCases) {
    MailRecord r;
    const CodeCheck got = read(c.text, r);
    EXPECT_EQ(got.error, c.expected.error) << c.name;
    EXPECT_EQ(got.position, c.expected.position) << c.name;
  }
}

// The half-width forms of code characters stand for them, in UTF-8 and in code page 932, and are no slip.
TEST(CodeReader, ReadsHalfWidthForms) {
  struct Case {
    const char* name;
    const char* text;
  };
  static const Case kCases[] = {
      {"katakana", "０んけ０ｹ　０た「＋きＬん　え０ｾんﾏ"},
      {"brackets", "０んけ０ケ　０た｢＋きＬん　え０セんマ"},
      {"with the ASCII forms", "0んけ0ｹ 0た｢+きLん え0ｾんﾏ"},
  };
  const Bytes expected = kExamples[2].bits;
  for (const Case& c : kCases) {
    for (const std::string& text : {std::string(c.text), toCp932(c.text)}) {
      MailRecord r;
      const CodeCheck check = read(text, r);
      EXPECT_TRUE(check.ok()) << c.name << ": error " << static_cast<int>(check.error) << " at " << check.position;
      EXPECT_EQ(r.bits, expected) << c.name;
    }
  }
  // Half-width forms of characters outside the alphabet are not code characters.
  EXPECT_EQ(codeValueOfCodePoint(U'ｼ'), -1);
  EXPECT_EQ(codeValueOfCodePoint(U'ｰ'), -1);
  EXPECT_EQ(codeValueOfCodePoint(U'ｦ'), codeValueOfCodePoint(U'ヲ'));
  EXPECT_EQ(codeValueOfCodePoint(U'｣'), codeValueOfCodePoint(U'」'));
}

// Code page 932 text of half-width katakana and ASCII can be valid UTF-8 as well (C2..DF before 80..BF);
// it is read the way that finds fewer characters outside the alphabet, UTF-8 on a tie.
TEST(CodeReader, ChoosesTheEncodingThatReadsAsCode) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    CodeCheck expected;
  };
  // ﾅｱ is C5 B1 in code page 932, which is also U+0171 in UTF-8.
  std::string pairs;
  for (int i = 0; i < 8; ++i) pairs += "\xC5\xB1";
  const Case kCases[] = {
      {"half-width pairs", pairs + "0", false, {}},
      {"half-width pairs, one short", pairs, false, {CodeError::WrongLength, 16}},
      {"half-width pairs and a bad ASCII letter", pairs + "o", false, {CodeError::NotACodeCharacter, 17}},
      {"a UTF-8 letter that reads as one bad character either way",
       "\xC3\xA9"
       "0123456789ABCDEF",
       true,
       {CodeError::NotACodeCharacter, 1}},
      {"UTF-8 code characters", "０んけ０ケ０た「＋きＬんえ０セんマ", true, {CodeError::None}},
  };
  for (const Case& c : kCases) {
    ASSERT_TRUE(isUtf8(c.text)) << c.name;
    EXPECT_EQ(readsAsUtf8(c.text), c.utf8) << c.name;
    CodeValues values{};
    const CodeCheck got = parseCode(c.text, values);
    EXPECT_EQ(got, c.expected) << c.name << ": error " << static_cast<int>(got.error) << " at " << got.position;
  }
  CodeValues values{};
  ASSERT_TRUE(parseCode(pairs + "0", values).ok());
  EXPECT_EQ(values[0], codeValueOfCodePoint(U'ナ'));
  EXPECT_EQ(values[1], codeValueOfCodePoint(U'ア'));
  EXPECT_EQ(values[16], 0);
}

TEST(CodeReader, RejectsRecordsNoEncoderMakes) {
  struct Case {
    const char* name;
    Field field;
    int value;
    CodeError expected;
  };
  static const Case kCases[] = {
      {"kind 6", field::kind, 6, CodeError::NotEncoded},
      {"kind 0", field::kind, 0, CodeError::NotEncoded},
      {"zero15 set", field::zero15, 1, CodeError::NotEncoded},
      {"zero101 low bit", field::zero101, 1, CodeError::NotEncoded},
      {"zero101 high bit", field::zero101, 1 << 17, CodeError::NotEncoded},
      // The checksum covers bit 119, which no group shows: set, it breaks the code.
      {"bit 119", field::bit119, 1, CodeError::ChecksumMismatch},
  };
  for (const Case& c : kCases) {
    MailRecord r;
    r.encode();
    r.setField(c.field, c.value);
    fixChecksum(r);
    MailRecord back;
    EXPECT_EQ(read(utf8CodeOf(r), back).error, c.expected) << c.name;
    EXPECT_EQ(readCode(utf8CodeOf(r), back, CodeRule::Any).error, c.expected) << c.name;
  }
}

// Records with a right checksum and right fixed fields that no encoder writes, as a slip between two
// look-alike characters can make them: rejected, naming the first field that encoding would change, and
// accepted under CodeRule::Any.
TEST(CodeReader, RejectsFieldsTheEncoderWouldChange) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<Field, int>> encoded;  // answers, encoded
    std::initializer_list<std::pair<Field, int>> changed;  // then set by hand
    Field expected;                                        // {0, 0}: written by an encoder
  };
  const Field none{0, 0};
  const Case kCases[] = {
      {"take me to: client not the target",
       {{field::purpose, 2}, {field::target, 150}},
       {{field::client, 22}},
       field::client},
      {"help me: target not the client", {{field::client, 25}}, {{field::target, 24}}, field::target},
      {"help me: client 0", {}, {{field::client, 0}, {field::target, 0}}, field::client},
      {"help someone: target 0 and client 1", {{field::purpose, 1}}, {}, none},
      {"take me to: a search item", {{field::purpose, 2}}, {{field::searchItem, 5}}, field::searchItem},
      {"I want: search item 0",
       {{field::purpose, 3}, {field::searchItem, 4}},
       {{field::searchItem, 0}},
       field::searchItem},
      {"money reward with an item", {{field::rewardType, 1}}, {{field::rewardItem, 7}}, field::rewardItem},
      {"item reward with any item", {{field::rewardType, 2}, {field::rewardItem, 7}}, {}, none},
      {"purpose 5 goes as 4", {{field::purpose, 5}, {field::client, 3}, {field::searchItem, 9}}, {}, none},
      {"bits 57 to 62", {}, {{field::unset57, 1}}, field::unset57},
      {"client and target both off: the client is named",
       {{field::purpose, 0}, {field::client, 9}},
       {{field::client, 0}, {field::target, 3}},
       field::client},
  };
  for (const Case& c : kCases) {
    MailRecord r;
    for (const auto& [f, v] : c.encoded) r.setField(f, v);
    r.encode();
    for (const auto& [f, v] : c.changed) r.setField(f, v);
    fixChecksum(r);
    const std::string code = utf8CodeOf(r);
    MailRecord back;
    const CodeCheck strict = read(code, back);
    if (c.expected == none) {
      EXPECT_TRUE(strict.ok()) << c.name;
    } else {
      EXPECT_EQ(strict.error, CodeError::NotWritten) << c.name;
      EXPECT_EQ(strict.field, c.expected) << c.name << ": named the field at bit " << strict.field.firstBit;
    }
    EXPECT_EQ(back.bits, r.bits) << c.name;
    EXPECT_TRUE(readCode(code, back, CodeRule::Any).ok()) << c.name;
  }
}

TEST(CodeReader, ValuesFillTheGroupsInGroupOrder) {
  // Position j holds j + 1, so every group's value tells which position it came from.
  CodeValues values{};
  for (int j = 0; j < CODE_GROUPS; ++j) values[j] = static_cast<std::uint8_t>(j + 1);
  MailRecord r;
  r.setField(field::bit119, 1);  // must be cleared, as no code carries it
  readCodeValues(values, r);
  for (int j = 0; j < CODE_GROUPS; ++j) EXPECT_EQ(r.getField(7 * GroupOrder[j], 7), j + 1) << "position " << j;
  EXPECT_EQ(r.getField(field::bit119), 0);

  // A damaged code still shows what it holds.
  MailRecord damaged;
  EXPECT_EQ(read("１＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ", damaged).error, CodeError::ChecksumMismatch);
  EXPECT_EQ(damaged.getField(field::dungeon), 5);
  EXPECT_EQ(damaged.getField(field::mailId), 1234);
}

TEST(CodeReader, Utf8Validation) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool valid;
  };
  static const Case kCases[] = {
      {"ASCII", "abc", true},
      {"two-byte", "\xC3\xA9", true},
      {"three-byte", "\xE3\x80\x80", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"largest", "\xF4\x8F\xBF\xBF", true},
      {"overlong two-byte", "\xC0\x80", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x80\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"truncated", "\xE3\x80", false},
      {"continuation missing",
       "\xE3\x80"
       "a",
       false},
      {"code page 932 code character", "\x82\x4F", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(isUtf8(c.bytes), c.valid) << c.name;
}

}  // namespace

// A code pasted into a line of chat is found as the words it stands in, with either separator and in
// either encoding; a line with no such run, or with two, gives none, and so does a code standing alone.
TEST(CodeReader, FindsACodeAmongOtherWords) {
  const std::string code = "０んけ０ケ　０た「＋きＬん　え０セんマ";
  const std::string spaced = "０んけ０ケ ０た「＋きＬん\tえ０セんマ";
  const std::string bare = "０んけ０ケ０た「＋きＬんえ０セんマ";
  const std::string slipped = "０ンけ０ケ　０た「＋きＬン　え０セんマ";
  struct Case {
    const char* name;
    std::string text;
    std::string found;  // empty for none
  };
  const Case kCases[] = {
      {"between words", "救助お願いします！ " + code + " よろしく", code},
      {"after an ideographic space", "救助お願いします！　" + code, code},
      {"ASCII spaces apart", "code: " + spaced + "  thanks", spaced},
      {"one word of 17", "救助　" + bare + "　よろしく", bare},
      {"with slips, still the code meant", "これ→ " + slipped + " お願い", slipped},
      {"an ASCII word before", "help " + code, code},
      {"alone", code, ""},
      {"alone with white space around", "  " + code + "\t", ""},
      {"no run of 5, 7, 5", "救助お願いします！ よろしく", ""},
      {"the groups not in a row", "０んけ０ケ　救助　０た「＋きＬん　え０セんマ", ""},
      {"a group too long", "hi ０んけ０ケ０　０た「＋きＬん　え０セんマ", ""},
      {"two codes", code + " と " + code, ""},
      {"two runs that overlap", "hi ０んけ０ケ　０た「＋きＬん　え０セんマ　０た「＋きＬん　え０セんマ", ""},
      {"a code and a word of 17", code + " " + bare, ""},
      {"empty", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(std::string(findCodeWords(c.text)), c.found) << c.name;
    const std::string cp932 = toCp932(c.text);
    EXPECT_EQ(std::string(findCodeWords(cp932)), toCp932(c.found)) << c.name << " in code page 932";
  }
  // What is found is a view into the text itself.
  const std::string line = "救助お願いします！ " + code + " よろしく";
  const std::string_view found = findCodeWords(line);
  EXPECT_EQ(found.data(), line.data() + line.find(code));
}

// A double byte of each range of code page 932 lead bytes (81 to 9F, E0 to FC) is one character that
// is no code character, not a bad byte and a code character after it (a trail byte 40 is @, the ASCII
// form of ＠): the code still has 17 characters, and the one put in its place is the slip to undo.
TEST(CodeReader, Cp932DoubleBytesOfEveryLeadRangeAreOneCharacter) {
  const std::string code = toCp932("０んけ０ケ　０た「＋きＬん　え０セんマ");
  CodeValues meant{};
  ASSERT_TRUE(parseCode(code, meant).ok());
  for (const std::string kanji : {"\x88\x9F", "\x9F\x40", "\xE0\x40", "\xFC\x4B"}) {
    const std::string lead = "lead " + std::to_string(static_cast<unsigned char>(kanji[0]));
    const std::string text = code.substr(0, 4) + kanji + code.substr(6);  // in place of け
    CodeValues values{};
    EXPECT_EQ(parseCode(text, values), (CodeCheck{CodeError::NotACodeCharacter, 3})) << lead;
    std::array<TextCharacter, 20> chars{};
    ASSERT_EQ(readCharacters(text, false, chars), CODE_GROUPS) << lead;
    EXPECT_EQ(chars[2].size, 2) << lead;
    EXPECT_EQ(chars[2].value, -1) << lead;
    const Suggestions found = suggestCodes(text);
    bool back = false;
    for (int i = 0; i < found.count; ++i) back |= found.shown[i].code == meant;
    EXPECT_TRUE(back) << lead << ": the code meant is not suggested";
  }
}
