#include "suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "iconv_helper.h"
#include "mail_record.h"

namespace {

std::string_view charOf(int value) {
  return CodeAlphabetUtf8.substr(static_cast<std::size_t>(value) * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES);
}

// The printed form of `code` in UTF-8.
std::string printed(const CodeValues& code) {
  std::string s;
  for (int j = 0; j < CODE_GROUPS; ++j) {
    if (j == 5 || j == 12) s += "　";
    s += charOf(code[j]);
  }
  return s;
}

CodeValues valuesOf(std::string_view code) {
  CodeValues values{};
  EXPECT_TRUE(parseCode(code, values).ok()) << code;
  return values;
}

// A suggestion in short: "R3 ケ→け" (replace the 3rd character), "S5" (swap the 5th and 6th), "I1 ０"
// (put ０ in as the 1st), "D18 x" (take the 18th out); two slips joined by ", ". Positions from 1.
std::string describe(const Suggestion& s) {
  std::string d;
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[k];
    if (k > 0) d += ", ";
    const std::string at = std::to_string(c.position + 1);
    switch (c.type) {
      case ChangeType::Replace: d += "R" + at + " " + std::string(c.from.view()) + "→" + std::string(charOf(c.to)); break;
      case ChangeType::Swap: d += "S" + at; break;
      case ChangeType::Insert: d += "I" + at + " " + std::string(charOf(c.to)); break;
      case ChangeType::Delete: d += "D" + at + " " + std::string(c.from.view()); break;
    }
  }
  return d;
}

std::string show(const Suggestions& found) {
  std::string s;
  for (int i = 0; i < found.count; ++i)
    s += "  " + std::to_string(static_cast<int>(found.shown[i].kind)) + " " + printed(found.shown[i].code) + " (" +
         describe(found.shown[i]) + ")\n";
  return s + "  and " + std::to_string(found.more) + " more\n";
}

// The README's code, and two more made by the encoder.
const std::string kReadme = "０んけ０ケ　０た「＋きＬん　え０セんマ";

std::string encoded(std::initializer_list<std::pair<Field, int>> fields) {
  MailRecord r;
  for (const auto& [f, v] : fields) r.setField(f, v);
  r.encode();
  CodeValues values{};
  for (int j = 0; j < CODE_GROUPS; ++j) values[j] = static_cast<std::uint8_t>(r.getField(7 * GroupOrder[j], 7));
  return printed(values);
}

// The rank of a suggestion: its kind, then the place of its first change and of its second (or -1).
using Key = std::tuple<int, int, int>;

Key keyOf(const Suggestion& s) {
  const Change& c = s.changes[0];
  const int second = s.changeCount == 2 ? s.changes[1].position : c.type == ChangeType::Swap ? c.position + 1 : -1;
  return {static_cast<int>(s.kind), c.position, second};
}

int rankOf(const Suggestions& found, const CodeValues& code) {
  for (int i = 0; i < found.count; ++i)
    if (found.shown[i].code == code) return i;
  return -1;
}

// Real slips of three codes: the code that was meant is suggested with the change that undoes the slip,
// at the rank given (0 is first; what ranks before it is named in the comment). Each text is tried in
// UTF-8 and in code page 932, which must suggest the same codes.
TEST(Suggestions, UndoEachKindOfSlip) {
  struct Case {
    const char* name;
    std::string meant;
    std::string text;
    SlipKind kind;
    std::string change;
    int rank;
  };
  // I want: purpose 3, dungeon 40, floor 2, mail ID 777, client 6, search item 90, reward item 30.
  const std::string want = "０＄け０み　０ムＤ６＆１０　？０？？け";
  ASSERT_EQ(want, encoded({{field::purpose, 3}, {field::dungeon, 40}, {field::floor, 2}, {field::mailId, 777},
                           {field::client, 6}, {field::searchItem, 90}, {field::rewardType, 2},
                           {field::rewardItem, 30}}));
  // Help someone: purpose 1, dungeon 7, floor 99, rescue text 17, mail ID 4321, target 260.
  const std::string help = "０コ０６こ　０Ｓ３４ヲケ＊　＞０セこえ";
  ASSERT_EQ(help, encoded({{field::purpose, 1}, {field::dungeon, 7}, {field::floor, 99}, {field::rescueText, 17},
                           {field::mailId, 4321}, {field::target, 260}, {field::rewardType, 9},
                           {field::rewardItem, 3}}));
  const Case kCases[] = {
      // The other script: first, beside a separator, last; and ン, which is no code character, for ん.
      {"け typed as ケ", kReadme, "０んケ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R3 ケ→け", 0},
      {"ケ before the separator", kReadme, "０んけ０け　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R5 け→ケ", 0},
      {"え after the separator", kReadme, "０んけ０ケ　０た「＋きＬん　エ０セんマ", SlipKind::OtherScript, "R13 エ→え", 0},
      {"マ last", kReadme, "０んけ０ケ　０た「＋きＬん　え０セんま", SlipKind::OtherScript, "R17 ま→マ", 0},
      {"け last", want, "０＄け０み　０ムＤ６＆１０　？０？？ケ", SlipKind::OtherScript, "R17 ケ→け", 0},
      {"ン for ん", kReadme, "０ンけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R2 ン→ん", 0},
      {"half-width ﾝ for ん", kReadme, "０ﾝけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R2 ﾝ→ん", 0},
      // Look-alikes, also from characters outside the alphabet.
      {"Ｄ for ０, first", kReadme, "Ｄんけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LookAlike, "R1 Ｄ→０", 0},
      {"０ for Ｄ", want, "０＄け０み　０ム０６＆１０　？０？？け", SlipKind::LookAlike, "R8 ０→Ｄ", 0},
      {"」 for 「", kReadme, "０んけ０ケ　０た」＋きＬん　え０セんマ", SlipKind::LookAlike, "R8 」→「", 0},
      {"the kanji zero", kReadme, "０んけ０ケ　０た「＋きＬん　え〇セんマ", SlipKind::LookAlike, "R14 〇→０", 0},
      {"ASCII O after a separator", kReadme, "０んけ０ケ　Oた「＋きＬん　え０セんマ", SlipKind::LookAlike, "R6 O→０", 0},
      {"５ for Ｓ", help, "０コ０６こ　０５３４ヲケ＊　＞０セこえ", SlipKind::LookAlike, "R7 ５→Ｓ", 0},
      // Neighbours swapped: first, across a separator, last.
      {"swap first", kReadme, "ん０け０ケ　０た「＋きＬん　え０セんマ", SlipKind::Swap, "S1", 0},
      {"swap across a separator", kReadme, "０んけ００　ケた「＋きＬん　え０セんマ", SlipKind::Swap, "S5", 0},
      {"swap last", kReadme, "０んけ０ケ　０た「＋きＬん　え０セマん", SlipKind::Swap, "S16", 0},
      // Two slips of the first two kinds, also on characters outside the alphabet.
      {"two in the other script", kReadme, "０んケ０ケ　０た「＋きＬん　え０セんま", SlipKind::TwoSlips,
       "R3 ケ→け, R17 ま→マ", 0},
      {"a look-alike and the kanji zero", kReadme, "０んけ０ケ　０た」＋きＬん　え〇セんマ", SlipKind::TwoSlips,
       "R8 」→「, R14 〇→０", 0},
      // One left out or one too many. With マ left out last, putting in れ ranks before it, at 16.
      {"first left out", kReadme, "んけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra, "I1 ０", 0},
      {"left out beside a separator", kReadme, "０んけ０ケ　た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra,
       "I6 ０", 0},
      {"last left out", kReadme, "０んけ０ケ　０た「＋きＬん　え０セん", SlipKind::LeftOutOrExtra, "I17 マ", 1},
      {"one too many first", kReadme, "ア０んけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra, "D1 ア", 0},
      {"an unknown one too many", kReadme, "０んけ０ケ　０た「＋きxＬん　え０セんマ", SlipKind::LeftOutOrExtra,
       "D11 x", 0},
      {"one too many last", kReadme, "０んけ０ケ　０た「＋きＬん　え０セんマＡ", SlipKind::LeftOutOrExtra, "D18 Ａ", 0},
      {"a twin too many: the first goes", help, "０コ０６こ　０Ｓ３４ヲケ＊＊　＞０セこえ", SlipKind::LeftOutOrExtra,
       "D12 ＊", 0},
      // Any one character wrong, also one outside the alphabet. ヲ→メ, ＊→あ and ＞→お rank before Ｎ→え.
      {"any one wrong", kReadme, "０んけ０ケ　０た「＋きＸん　え０セんマ", SlipKind::AnyOne, "R11 Ｘ→Ｌ", 0},
      {"an unknown character last", kReadme, "０んけ０ケ　０た「＋きＬん　え０セんx", SlipKind::AnyOne, "R17 x→マ", 0},
      {"first wrong", want, "Ｋ＄け０み　０ムＤ６＆１０　？０？？け", SlipKind::AnyOne, "R1 Ｋ→０", 0},
      {"last wrong", help, "０コ０６こ　０Ｓ３４ヲケ＊　＞０セこＮ", SlipKind::AnyOne, "R17 Ｎ→え", 3},
  };
  for (const Case& c : kCases) {
    const CodeValues meant = valuesOf(c.meant);
    const Suggestions found = suggestCodes(c.text);
    const int rank = rankOf(found, meant);
    ASSERT_GE(rank, 0) << c.name << ": not suggested; found\n" << show(found);
    EXPECT_EQ(rank, c.rank) << c.name << ":\n" << show(found);
    EXPECT_EQ(found.shown[rank].kind, c.kind) << c.name << ":\n" << show(found);
    EXPECT_EQ(describe(found.shown[rank]), c.change) << c.name;

    const Suggestions inCp932 = suggestCodes(toCp932(c.text));
    ASSERT_EQ(inCp932.count, found.count) << c.name << " in code page 932:\n" << show(inCp932);
    EXPECT_EQ(inCp932.more, found.more) << c.name << " in code page 932";
    for (int i = 0; i < found.count; ++i) {
      EXPECT_EQ(inCp932.shown[i].code, found.shown[i].code) << c.name << " in code page 932, " << i;
      EXPECT_EQ(keyOf(inCp932.shown[i]), keyOf(found.shown[i])) << c.name << " in code page 932, " << i;
    }
  }
}

}  // namespace
