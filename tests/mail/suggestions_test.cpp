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
      case ChangeType::Replace:
        d += "R" + at + " " + std::string(c.from.view()) + "→" + std::string(charOf(c.to));
        break;
      case ChangeType::Swap:
        d += "S" + at;
        break;
      case ChangeType::Insert:
        d += "I" + at + " " + std::string(charOf(c.to));
        break;
      case ChangeType::Delete:
        d += "D" + at + " " + std::string(c.from.view());
        break;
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
  ASSERT_EQ(want, encoded({{field::purpose, 3},
                           {field::dungeon, 40},
                           {field::floor, 2},
                           {field::mailId, 777},
                           {field::client, 6},
                           {field::searchItem, 90},
                           {field::rewardType, 2},
                           {field::rewardItem, 30}}));
  // Help someone: purpose 1, dungeon 7, floor 99, rescue text 17, mail ID 4321, target 260.
  const std::string help = "０コ０６こ　０Ｓ３４ヲケ＊　＞０セこえ";
  ASSERT_EQ(help, encoded({{field::purpose, 1},
                           {field::dungeon, 7},
                           {field::floor, 99},
                           {field::rescueText, 17},
                           {field::mailId, 4321},
                           {field::target, 260},
                           {field::rewardType, 9},
                           {field::rewardItem, 3}}));
  const Case kCases[] = {
      // The other script: first, beside a separator, last; and ン, which is no code character, for ん.
      {"け typed as ケ", kReadme, "０んケ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R3 ケ→け", 0},
      {"ケ before the separator", kReadme, "０んけ０け　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R5 け→ケ",
       0},
      {"え after the separator", kReadme, "０んけ０ケ　０た「＋きＬん　エ０セんマ", SlipKind::OtherScript, "R13 エ→え",
       0},
      {"マ last", kReadme, "０んけ０ケ　０た「＋きＬん　え０セんま", SlipKind::OtherScript, "R17 ま→マ", 0},
      {"け last", want, "０＄け０み　０ムＤ６＆１０　？０？？ケ", SlipKind::OtherScript, "R17 ケ→け", 0},
      {"ン for ん", kReadme, "０ンけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R2 ン→ん", 0},
      {"half-width ﾝ for ん", kReadme, "０ﾝけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::OtherScript, "R2 ﾝ→ん", 0},
      // Look-alikes, also from characters outside the alphabet.
      {"Ｄ for ０, first", kReadme, "Ｄんけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LookAlike, "R1 Ｄ→０", 0},
      {"０ for Ｄ", want, "０＄け０み　０ム０６＆１０　？０？？け", SlipKind::LookAlike, "R8 ０→Ｄ", 0},
      {"」 for 「", kReadme, "０んけ０ケ　０た」＋きＬん　え０セんマ", SlipKind::LookAlike, "R8 」→「", 0},
      {"the kanji zero", kReadme, "０んけ０ケ　０た「＋きＬん　え〇セんマ", SlipKind::LookAlike, "R14 〇→０", 0},
      {"ASCII O after a separator", kReadme, "０んけ０ケ　Oた「＋きＬん　え０セんマ", SlipKind::LookAlike, "R6 O→０",
       0},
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
      // An input method set to katakana: both ん come out as ン, which is no code character.
      {"ン for ん twice", kReadme, "０ンけ０ケ　０た「＋きＬン　え０セんマ", SlipKind::TwoSlips, "R2 ン→ん, R12 ン→ん",
       0},
      // One left out or one too many. With マ left out last, putting in れ ranks before it, at 16.
      {"first left out", kReadme, "んけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra, "I1 ０", 0},
      {"left out beside a separator", kReadme, "０んけ０ケ　た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra,
       "I6 ０", 0},
      {"last left out", kReadme, "０んけ０ケ　０た「＋きＬん　え０セん", SlipKind::LeftOutOrExtra, "I17 マ", 1},
      {"one too many first", kReadme, "ア０んけ０ケ　０た「＋きＬん　え０セんマ", SlipKind::LeftOutOrExtra, "D1 ア", 0},
      {"an unknown one too many", kReadme, "０んけ０ケ　０た「＋きxＬん　え０セんマ", SlipKind::LeftOutOrExtra, "D11 x",
       0},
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

// Suggestions of one kind rank by position; the whole list, as shown.
TEST(Suggestions, TiesRankByPosition) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> shown;  // the code, then its change
    int more;
  };
  const Case kCases[] = {
      {"four of any one wrong",
       "０コ０６こ　０Ｓ３４ヲケ＊　＞０セこＮ",
       {"０コ０６こ　０Ｓ３４メケ＊　＞０セこＮ R10 ヲ→メ", "０コ０６こ　０Ｓ３４ヲケあ　＞０セこＮ R12 ＊→あ",
        "０コ０６こ　０Ｓ３４ヲケ＊　お０セこＮ R13 ＞→お", "０コ０６こ　０Ｓ３４ヲケ＊　＞０セこえ R17 Ｎ→え"},
       0},
      {"two left out",
       "０んけ０ケ　０た「＋きＬん　え０セん",
       {"０んけ０ケ　０た「＋きＬん　え０セれん I16 れ", "０んけ０ケ　０た「＋きＬん　え０セんマ I17 マ"},
       0},
      // The kind ranks before the position.
      {"the other script, a look-alike, then any one wrong",
       "０Ｘケ２タ　０ムＸＶあ＃＝　ネ０１♂Ｘ",
       {"０Ｘけ２タ　０ムＸＶあ＃＝　ネ０１♂Ｘ R3 ケ→け", "０Ｘケ２タ　０ムＸＶあ＃＝　ネ０１♀Ｘ R16 ♂→♀",
        "０イケ２タ　０ムＸＶあ＃＝　ネ０１♂Ｘ R2 Ｘ→イ", "０Ｘケ２さ　０ムＸＶあ＃＝　ネ０１♂Ｘ R5 タ→さ",
        "０Ｘケ２タ　０ムＸＶユ＃＝　ネ０１♂Ｘ R10 あ→ユ"},
       3},
      // One code, reached in two ways, is suggested once, for the likelier or the first.
      {"a swap of look-alikes is no pair of slips",
       "０Ｘヒ２０　Ｑ＃Ｘ＃♀Ｈエ　ヌ０＄Ｗわ",
       {"０Ｘヒ２Ｑ　０＃Ｘ＃♀Ｈエ　ヌ０＄Ｗわ S5"},
       0},
      {"one of twins left out",
       "０＄け０み　０ムＤ６＆１０　？０？け",
       {"０＄け０み　０ムＤ６＆１０　？０？？け I15 ？"},
       0},
      {"one of twins too many",
       "０コ０６こ　０Ｓ３４ヲケ＊＊　＞０セこえ",
       {"０コ０６こ　０Ｓ３４ヲケ＊　＞０セこえ D12 ＊"},
       0},
      {"the other script before any one wrong",
       "０＄け０み　０ムＤ６＆１０　？０？？ケ",
       {"０＄け０み　０ムＤ６＆１０　？０？？け R17 ケ→け", "０＄け０み　０ム＋６＆１０　？０？？ケ R8 Ｄ→＋",
        "０＄け０み　０ムＤ６Ｄ１０　？０？？ケ R10 ＆→Ｄ", "０＄け０み　０ムＤ６＆１０　）０？？ケ R13 ？→）"},
       0},
  };
  for (const Case& c : kCases) {
    const Suggestions found = suggestCodes(c.text);
    std::vector<std::string> got;
    for (int i = 0; i < found.count; ++i) got.push_back(printed(found.shown[i].code) + " " + describe(found.shown[i]));
    EXPECT_EQ(got, c.shown) << c.name << ":\n" << show(found);
    EXPECT_EQ(found.more, c.more) << c.name;
  }
}

// No suggestion: a right code is not searched; too short or too long a text, or one with three wrong
// characters, holds no single slip; and two slips that are neither of the first two kinds leave none.
TEST(Suggestions, NoneWhereNoSlipFits) {
  struct Case {
    const char* name;
    std::string text;
    bool underAny;  // none under CodeRule::Any either
  };
  const Case kCases[] = {
      {"the right code", kReadme, true},
      {"the right code without separators, in ASCII and half-width forms", "0んけ0ｹ0た｢+きLんえ0ｾんﾏ", true},
      {"two slips of other kinds", "０カけ０ケ　０た「＋きＬん　えモセんマ", false},
      {"two more", "０セけ０ケ　０た「＋き）ん　え０セんマ", false},
      {"three wrong characters", "ｘｙｚ０ケ　０た「＋きＬん　え０セんマ", true},
      {"a wrong character and two slips elsewhere", "xんケ０ケ　０た「＋きＬん　え０セんま", false},
      {"two left out", "０んけ０ケ　０た「＋きＬん　え０セ", true},
      {"two too many", kReadme + "００", true},
      {"empty", "", true},
  };
  for (const Case& c : kCases) {
    for (const CodeRule rule : {CodeRule::Written, CodeRule::Any}) {
      if (rule == CodeRule::Any && !c.underAny) continue;
      const Suggestions found = suggestCodes(c.text, rule);
      EXPECT_EQ(found.count, 0) << c.name << ":\n" << show(found);
      EXPECT_EQ(found.more, 0) << c.name;
    }
  }
}

// At most SHOWN_SUGGESTIONS are kept, the rest counted; CodeRule::Any finds what Written leaves out.
TEST(Suggestions, KeepsFiveAndCountsTheRest) {
  const std::string text = "０んけ４ケ　０た「＋きＬん　え０セんマ";  // ０ at 4 miscopied as ４
  const Suggestions found = suggestCodes(text);
  EXPECT_EQ(found.count, SHOWN_SUGGESTIONS) << show(found);
  EXPECT_EQ(found.more, 3) << show(found);
  // R4 ４→０ is one of eight changes of any one character; one at an earlier position ranks before it.
  EXPECT_EQ(rankOf(found, valuesOf(kReadme)), 1) << show(found);

  const Suggestions any = suggestCodes(text, CodeRule::Any);
  EXPECT_EQ(any.count, SHOWN_SUGGESTIONS);
  EXPECT_GT(any.count + any.more, found.count + found.more) << show(any);
}

// A slip-free reading of the search: every candidate of every kind made and checked as a text by
// readCode, ranked by its best kind, then position. suggestCodes must find the same codes in the same
// order and count the same number.
struct Reference {
  std::map<CodeValues, Key> best;
  std::vector<std::pair<Key, CodeValues>> ranked;
};

Reference referenceSearch(const std::vector<std::string>& chars, CodeRule rule) {
  Reference ref;
  const int n = static_cast<int>(chars.size());
  std::vector<int> value(n), form(n, -1);
  int wrong = 0;
  for (int j = 0; j < n; ++j) {
    std::size_t i = 0;
    value[j] = codeValueOfCodePoint(cp932::nextChar(chars[j], i));
    if (value[j] < 0) {
      ++wrong;
      const std::size_t at = NonCodeForms.find(chars[j]);
      if (at != std::string_view::npos) form[j] = static_cast<int>(at / 3);
    }
  }
  const auto alternatives = [&](int j) {
    return value[j] >= 0 ? CodeAlternatives[value[j]] : form[j] >= 0 ? FormAlternatives[form[j]] : Alternatives{};
  };
  const auto consider = [&](const std::vector<int>& code, Key key) {
    CodeValues values{};
    for (int j = 0; j < CODE_GROUPS; ++j) {
      if (code[j] < 0) return;
      values[j] = static_cast<std::uint8_t>(code[j]);
    }
    MailRecord r;
    if (!readCode(printed(values), r, rule).ok()) return;
    const auto it = ref.best.find(values);
    if (it == ref.best.end() || key < it->second) ref.best[values] = key;
  };
  if (n == CODE_GROUPS) {
    for (int j = 0; j < n; ++j) {
      if (wrong > 1 || (wrong == 1 && value[j] >= 0)) continue;
      for (int v = 0; v < 128; ++v) {
        if (v == value[j]) continue;
        std::vector<int> code = value;
        code[j] = v;
        int kind = static_cast<int>(SlipKind::AnyOne);
        const Alternatives a = alternatives(j);
        for (int k = 0; k < a.count; ++k)
          if (a.items[k].value == v) kind = static_cast<int>(a.items[k].kind);
        consider(code, {kind, j, -1});
      }
    }
    for (int i = 0; i + 1 < n; ++i) {
      std::vector<int> code = value;
      std::swap(code[i], code[i + 1]);
      if (code != value) consider(code, {static_cast<int>(SlipKind::Swap), i, i + 1});
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const Alternatives a = alternatives(i), b = alternatives(j);
        for (int x = 0; x < a.count; ++x)
          for (int y = 0; y < b.count; ++y) {
            std::vector<int> code = value;
            code[i] = a.items[x].value;
            code[j] = b.items[y].value;
            consider(code, {static_cast<int>(SlipKind::TwoSlips), i, j});
          }
      }
  } else if (n == CODE_GROUPS - 1) {
    for (int p = 0; p <= n; ++p)
      for (int v = 0; v < 128; ++v) {
        std::vector<int> code = value;
        code.insert(code.begin() + p, v);
        consider(code, {static_cast<int>(SlipKind::LeftOutOrExtra), p, -1});
      }
  } else if (n == CODE_GROUPS + 1) {
    for (int p = 0; p < n; ++p) {
      std::vector<int> code = value;
      code.erase(code.begin() + p);
      consider(code, {static_cast<int>(SlipKind::LeftOutOrExtra), p, -1});
    }
  }
  for (const auto& [code, key] : ref.best) ref.ranked.push_back({key, code});
  std::sort(ref.ranked.begin(), ref.ranked.end());
  return ref;
}

// Random codes, each as made by the encoder.
std::vector<CodeValues> randomCodes(int count, std::mt19937& rng) {
  const Field answered[] = {field::purpose, field::dungeon, field::floor,      field::rescueText, field::mailId,
                            field::client,  field::target,  field::searchItem, field::rewardType, field::rewardItem};
  std::vector<CodeValues> codes;
  for (int n = 0; n < count; ++n) {
    MailRecord r;
    for (const Field f : answered) r.setField(f, static_cast<std::int32_t>(rng()));
    r.encode();
    CodeValues values{};
    for (int j = 0; j < CODE_GROUPS; ++j) values[j] = static_cast<std::uint8_t>(r.getField(7 * GroupOrder[j], 7));
    codes.push_back(values);
  }
  return codes;
}

std::vector<std::string> charsOf(const CodeValues& code) {
  std::vector<std::string> chars;
  for (const std::uint8_t v : code) chars.emplace_back(charOf(v));
  return chars;
}

std::string join(const std::vector<std::string>& chars) {
  std::string s;
  for (const std::string& c : chars) s += c;
  return s;
}

// What suggestCodes found for `text` is what the reference search ranks: as many in all, the shown ones
// in its order, each with the best kind and position that the reference gives its code.
void expectAsTheReference(const Suggestions& found, const Reference& ref, const std::string& text) {
  ASSERT_EQ(found.count + found.more, static_cast<int>(ref.ranked.size())) << text << "\n" << show(found);
  for (int i = 0; i < found.count; ++i) {
    EXPECT_EQ(keyOf(found.shown[i]), ref.ranked[i].first) << text << ", " << i << "\n" << show(found);
    const auto it = ref.best.find(found.shown[i].code);
    ASSERT_NE(it, ref.best.end()) << text << ", " << i;
    EXPECT_EQ(it->second, keyOf(found.shown[i])) << text << ", " << i;
  }
}

// The code page 932 forms of slips.h's characters outside the alphabet, and a few characters outside
// every table.
std::vector<std::string> strangers() {
  std::vector<std::string> s;
  for (std::size_t k = 0; k < NON_CODE_FORMS; ++k) s.emplace_back(NonCodeForms.substr(3 * k, 3));
  for (const char* c : {"x", "ｼ", "漢", "\xC3\xA9"}) s.emplace_back(c);
  return s;
}

TEST(Suggestions, AgreeWithTryingEveryCandidate) {
  std::mt19937 rng(2026);
  const std::vector<std::string> odd = strangers();
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int compared = 0, withSuggestions = 0;
  for (const CodeValues& code : randomCodes(60, rng)) {
    for (int slip = 0; slip < 7; ++slip) {
      std::vector<std::string> chars = charsOf(code);
      const auto alternativeAt = [&](int j) {
        const Alternatives a = CodeAlternatives[code[j]];
        if (a.count > 0) chars[j] = charOf(a.items[pick(a.count)].value);
      };
      switch (slip) {
        case 0:
          alternativeAt(pick(17));
          break;
        case 1:
          alternativeAt(pick(17));
          alternativeAt(pick(17));
          break;
        case 2: {
          const int i = pick(16);
          std::swap(chars[i], chars[i + 1]);
          break;
        }
        case 3:
          chars.erase(chars.begin() + pick(17));
          break;
        case 4:
          chars.insert(chars.begin() + pick(18),
                       pick(2) ? std::string(charOf(pick(128))) : odd[pick(static_cast<int>(odd.size()))]);
          break;
        case 5:
          chars[pick(17)] = charOf(pick(128));
          break;
        case 6:
          chars[pick(17)] = odd[pick(static_cast<int>(odd.size()))];
          if (pick(2)) chars[pick(17)] = odd[pick(static_cast<int>(odd.size()))];
          break;
      }
      const std::string text = join(chars);
      for (const CodeRule rule : {CodeRule::Written, CodeRule::Any}) {
        const Reference ref = referenceSearch(chars, rule);
        const Suggestions found = suggestCodes(text, rule);
        MailRecord r;
        if (readCode(text, r, rule).ok()) {
          EXPECT_EQ(found.count, 0) << text;  // a slip that made another valid code: nothing to search
          continue;
        }
        ++compared;
        withSuggestions += found.count > 0;
        ASSERT_NO_FATAL_FAILURE(expectAsTheReference(found, ref, text));
      }
    }
  }
  // The comparison means something only if most texts were searched and many found something.
  EXPECT_GT(compared, 600);
  EXPECT_GT(withSuggestions, 300);
}

// The characters that one slip of the first two kinds turns code value `v` into: its code alternatives
// and the characters outside the alphabet that stand for it, each with its kind.
std::vector<std::pair<std::string, SlipKind>> slipsOf(int v) {
  std::vector<std::pair<std::string, SlipKind>> slips;
  const Alternatives a = CodeAlternatives[static_cast<std::size_t>(v)];
  for (int k = 0; k < a.count; ++k) slips.emplace_back(std::string(charOf(a.items[k].value)), a.items[k].kind);
  for (std::size_t f = 0; f < NON_CODE_FORMS; ++f) {
    const Alternatives& fa = FormAlternatives[f];
    for (int k = 0; k < fa.count; ++k)
      if (fa.items[k].value == v) slips.emplace_back(std::string(NonCodeForms.substr(3 * f, 3)), fa.items[k].kind);
  }
  return slips;
}

// Every kind of slip at every place of random codes, and two slips at every pair of places: the search
// finds what trying every candidate finds, in the same order, and the code that was meant among them.
// The two slips are drawn both from every alternative and from the characters outside the alphabet
// only, so that two wrong characters stand at every pair of places that allows them.
TEST(Suggestions, OneOrTwoSlipsAnywhereAgreeWithTryingEveryCandidate) {
  std::mt19937 rng(30);
  const std::vector<std::string> odd = strangers();
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int texts = 0, twoWrong = 0;
  for (const CodeValues& code : randomCodes(12, rng)) {
    const std::vector<std::string> right = charsOf(code);
    std::vector<std::vector<std::string>> slipped;
    for (int j = 0; j < CODE_GROUPS; ++j) {
      for (const auto& [c, kind] : slipsOf(code[j])) {
        std::vector<std::string> chars = right;
        chars[j] = c;
        slipped.push_back(chars);
      }
      std::vector<std::string> chars = right;
      chars[j] = charOf(static_cast<int>(pick(128)));
      slipped.push_back(chars);
      if (j + 1 < CODE_GROUPS) {
        chars = right;
        std::swap(chars[j], chars[j + 1]);
        slipped.push_back(chars);
      }
      chars = right;
      chars.erase(chars.begin() + j);
      slipped.push_back(chars);
    }
    for (int p = 0; p <= CODE_GROUPS; ++p)
      for (const std::string& extra : {std::string(charOf(static_cast<int>(pick(128)))), odd[pick(odd.size())]}) {
        std::vector<std::string> chars = right;
        chars.insert(chars.begin() + p, extra);
        slipped.push_back(chars);
      }
    for (int i = 0; i < CODE_GROUPS; ++i)
      for (int j = i + 1; j < CODE_GROUPS; ++j) {
        const auto a = slipsOf(code[i]), b = slipsOf(code[j]);
        if (a.empty() || b.empty()) continue;
        std::vector<std::string> chars = right;
        chars[i] = a[pick(a.size())].first;
        chars[j] = b[pick(b.size())].first;
        slipped.push_back(chars);
        const auto outside = [](const std::vector<std::pair<std::string, SlipKind>>& s) {
          std::vector<std::string> forms;
          for (const auto& [c, kind] : s) {
            std::size_t at = 0;
            if (codeValueOfCodePoint(cp932::nextChar(c, at)) < 0) forms.push_back(c);
          }
          return forms;
        };
        const auto fa = outside(a), fb = outside(b);
        if (fa.empty() || fb.empty()) continue;
        chars = right;
        chars[i] = fa[pick(fa.size())];
        chars[j] = fb[pick(fb.size())];
        slipped.push_back(chars);
        ++twoWrong;
      }
    for (const std::vector<std::string>& chars : slipped) {
      const std::string text = join(chars);
      MailRecord r;
      if (readCode(text, r).ok()) continue;  // a slip that made another valid code
      ++texts;
      const Reference ref = referenceSearch(chars, CodeRule::Written);
      ASSERT_TRUE(ref.best.count(code)) << text << " is no slip of " << printed(code);
      const Suggestions found = suggestCodes(text);
      ASSERT_NO_FATAL_FAILURE(expectAsTheReference(found, ref, text));
    }
  }
  EXPECT_GT(texts, 12 * 190);
  EXPECT_GT(twoWrong, 12 * 8);
}

// Every single slip of the first three kinds, and every character left out or put in, of random codes
// brings back the code that was meant: among those shown, unless five rank before or with it.
TEST(Suggestions, EverySingleSlipBringsTheCodeBack) {
  std::mt19937 rng(7);
  int slips = 0;
  for (const CodeValues& code : randomCodes(120, rng)) {
    struct Slipped {
      std::vector<std::string> chars;
      SlipKind kind;
    };
    std::vector<Slipped> texts;
    const std::vector<std::string> right = charsOf(code);
    for (int j = 0; j < CODE_GROUPS; ++j) {
      // The characters a slip turns code[j] into: its code alternatives and the forms outside the alphabet.
      const Alternatives a = CodeAlternatives[code[j]];
      for (int k = 0; k < a.count; ++k) {
        std::vector<std::string> chars = right;
        chars[j] = charOf(a.items[k].value);
        texts.push_back({chars, a.items[k].kind});
      }
      for (std::size_t f = 0; f < NON_CODE_FORMS; ++f) {
        const Alternatives& fa = FormAlternatives[f];
        for (int k = 0; k < fa.count; ++k)
          if (fa.items[k].value == code[j]) {
            std::vector<std::string> chars = right;
            chars[j] = std::string(NonCodeForms.substr(3 * f, 3));
            texts.push_back({chars, fa.items[k].kind});
          }
      }
      if (j + 1 < CODE_GROUPS && code[j] != code[j + 1]) {
        std::vector<std::string> chars = right;
        std::swap(chars[j], chars[j + 1]);
        texts.push_back({chars, SlipKind::Swap});
      }
      std::vector<std::string> shorter = right;
      shorter.erase(shorter.begin() + j);
      texts.push_back({shorter, SlipKind::LeftOutOrExtra});
    }
    for (int p = 0; p <= CODE_GROUPS; ++p) {
      for (const std::string& extra : {std::string(charOf(static_cast<int>(rng() % 128))), std::string("x")}) {
        std::vector<std::string> longer = right;
        longer.insert(longer.begin() + p, extra);
        texts.push_back({longer, SlipKind::LeftOutOrExtra});
      }
    }
    for (const Slipped& s : texts) {
      const std::string text = join(s.chars);
      MailRecord r;
      if (readCode(text, r).ok()) continue;  // a swap that is itself a right code
      ++slips;
      const Suggestions found = suggestCodes(text);
      for (int i = 0; i < found.count; ++i)
        for (int k = 0; k < i; ++k)
          EXPECT_NE(found.shown[i].code, found.shown[k].code) << text << " twice\n" << show(found);
      if (rankOf(found, code) >= 0) continue;
      ASSERT_EQ(found.count, SHOWN_SUGGESTIONS) << text << " does not bring back " << printed(code) << "\n"
                                                << show(found);
      EXPECT_LE(static_cast<int>(found.shown[SHOWN_SUGGESTIONS - 1].kind), static_cast<int>(s.kind)) << text;
    }
  }
  EXPECT_GT(slips, 120 * 60);
}

}  // namespace
