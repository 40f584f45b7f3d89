#include "decode_session.h"

#include <gtest/gtest.h>
#include <array>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/help_check.h"
#include "dialogue.h"
#include "iconv_helper.h"
#include "io/memory_streams.h"
#include "mail_record.h"
#include "number_reader.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;  // in UTF-8 whatever the messages were written in
};

Outcome decodeLines(const std::string& input, Encoding errors = Encoding::Cp932, std::size_t chunk = 1 << 20,
                    bool suggest = true) {
  StringSource source(input, chunk);
  StringSink out;
  StringSink err;
  DecodeOptions options;
  options.errorEncoding = errors;
  options.suggest = suggest;
  const int status = runDecode({}, source, out, err, options);
  return {status, out.text, errors == Encoding::Cp932 ? fromCp932(err.text) : err.text};
}

Outcome decodeArguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  StringSource source("this must not be read\n");
  StringSink out;
  StringSink err;
  const int status = runDecode(argv, source, out, err);
  EXPECT_EQ(source.consumed(), 0u);
  return {status, out.text, fromCp932(err.text)};
}

// The worked examples: their codes and the fields the encoder leaves in the record.
const std::string kCode1 = "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ";
const std::string kFields1 =
    "purpose=0 dungeon=5 floor=3 rescueText=10 mailId=1234 client=25 target=25 searchItem=48 rewardType=2 "
    "rewardItem=100\n";
const std::string kCode2 = "００Ｆ０け　０Ｒか０す０３　セ０♀なＦ";
const std::string kFields2 =
    "purpose=1 dungeon=20 floor=9 rescueText=3 mailId=42 client=1 target=0 searchItem=48 rewardType=3 "
    "rewardItem=60\n";
const std::string kCode3 = "０んけ０ケ　０た「＋きＬん　え０セんマ";
const std::string kFields3 =
    "purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=150 target=150 searchItem=48 rewardType=9 "
    "rewardItem=20\n";
const std::string kCode4 = "００Ｇ０４　０！Ｘ１６００　８０００８";
const std::string kFields4 =
    "purpose=4 dungeon=1 floor=1 rescueText=0 mailId=0 client=1 target=1 searchItem=1 rewardType=0 "
    "rewardItem=48\n";

TEST(Decode, LinesInEitherEncodingAndForm) {
  const std::string input = kCode1 + "\n" +                        // as printed, UTF-8
                            toCp932(kCode2) + "\r\n" +             // code page 932 with a CR LF
                            "\n \t　\n" +                          // blank lines, one of white space only
                            "0んけ0ケ 0た「+きLん え0セんマ\n" +   // ASCII forms, ASCII spaces
                            "００Ｇ０４０！Ｘ１６００８０００８";  // no separators, no final line feed
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    const Outcome o = decodeLines(input, Encoding::Cp932, chunk);
    EXPECT_EQ(o.status, 0) << chunk;
    EXPECT_EQ(o.out, kFields1 + kFields2 + kFields3 + kFields4) << chunk;
    EXPECT_EQ(o.err, "") << chunk;
  }
}

// Each message lands after the fields of the codes before it, also when the input is read at once.
TEST(Decode, MessagesFollowTheOutputBeforeThem) {
  SharedLog log;
  StringSource source(kCode1 + "\nnot a code\n" + kCode2 + "\n0");
  DecodeOptions options;
  options.errorEncoding = Encoding::Utf8;
  EXPECT_EQ(runDecode({}, source, log.out, log.err, options), 1);
  EXPECT_EQ(log.text, kFields1 + "[mailcode-decode: 2行目: 1文字目がコードの文字ではありません:「not a code」\n]" +
                          kFields2 + "[mailcode-decode: 4行目: コードは17文字ですが、1文字あります:「0」\n]");
}

// Someone typing sees each line's fields before the next line is read; a batch's output waits for its
// buffer to fill, and goes out in one write here.
TEST(Decode, OutputGoesOutBeforeEveryReadOnlyWhereAReadMayWait) {
  struct Case {
    bool inputMayWait;
    std::size_t writes;
  };
  static const Case kCases[] = {{true, 3}, {false, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.inputMayWait ? "input may wait" : "batch");
    StringSource source(kCode1 + "\n" + kCode2 + "\n" + kCode1 + "\n", kCode1.size() + 1);
    StringSink out;
    StringSink err;
    DecodeOptions options;
    options.inputMayWait = c.inputMayWait;
    EXPECT_EQ(runDecode({}, source, out, err, options), 0);
    EXPECT_EQ(out.text, kFields1 + kFields2 + kFields1);
    EXPECT_EQ(out.writes(), c.writes);
  }
}

TEST(Decode, EmptyInputIsNoError) {
  EXPECT_EQ(decodeLines("").status, 0);
  EXPECT_EQ(decodeLines("\n\n").status, 0);
  EXPECT_EQ(decodeLines("\n\n").out, "");
}

// Each bad line gets one message naming its line (blank lines count) and the reason; the good lines
// around it are still decoded, and standard output keeps their order.
TEST(Decode, BadLinesAreReportedAndTheRestDecoded) {
  MailRecord notEncoded;  // a code whose checksum is right but whose kind no encoder writes
  notEncoded.encode();
  notEncoded.setField(field::kind, 4);
  notEncoded.updateChecksum();
  MailRecord notWritten;  // "take me to" with a client that is not the target, as a slip can make it
  notWritten.setField(field::purpose, 2);
  notWritten.setField(field::target, 150);
  notWritten.encode();
  notWritten.setField(field::client, 22);
  notWritten.updateChecksum();
  const auto codeOf = [](const MailRecord& r) {
    std::string code;
    for (int j = 0; j < CODE_GROUPS; ++j) {
      const int v = r.getField(7 * GroupOrder[j], 7);
      code += CodeAlphabetUtf8.substr(static_cast<std::size_t>(v) * 3, 3);
    }
    return code;
  };
  const std::string notEncodedCode = codeOf(notEncoded);

  const std::string input = kCode1 + "\n" + "\n" + "０＠Ｆ０け　０＃ほ♀７６！　＞０＊Ｋ\n" +  // 3: one short
                            "０＠ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ\n" +                       // 4: lower case
                            "１＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ\n" +                       // 5: checksum
                            notEncodedCode + "\n" +                                           // 6: kind 4
                            kCode4 + kCode4 + "\n" +     // 7: two codes run together
                            codeOf(notWritten) + "\n" +  // 8: client 22, target 150
                            kCode2 + "\n";
  // The codes near these are another test's business.
  const Outcome o = decodeLines(input, Encoding::Utf8, 1 << 20, /*suggest=*/false);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kFields1 + kFields2);
  const std::string esc1 = "\\xEF\\xBC\\x90\\xEF\\xBC\\xA0\\xEF\\xBC\\xA6\\xEF\\xBC\\x90\\xE3\\x81\\x91";
  std::istringstream lines(o.err);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  ASSERT_EQ(got.size(), 6u) << o.err;
  EXPECT_EQ(got[0].substr(0, got[0].find(":「")), "mailcode-decode: 3行目: コードは17文字ですが、16文字あります");
  EXPECT_EQ(got[1].substr(0, got[1].find(":「")), "mailcode-decode: 4行目: 3文字目がコードの文字ではありません");
  EXPECT_EQ(got[2].substr(0, got[2].find(":「")),
            "mailcode-decode: 5行目: チェックサムが合いません(どこかの文字が写し間違っています)");
  EXPECT_EQ(got[3].substr(0, got[3].find(":「")),
            "mailcode-decode: 6行目: どのメールのコードにもならない内容です(どこかの文字が写し間違っています)");
  EXPECT_EQ(got[4].substr(0, got[4].find(":「")), "mailcode-decode: 7行目: コードは17文字ですが、34文字あります");
  EXPECT_EQ(
      got[5].substr(0, got[5].find(":「")),
      "mailcode-decode: 8行目: 依頼主が 22 ですが、このメールでは 150 のはずです(どこかの文字が写し間違っています)");
  // The input is shown whole, as it is, into a UTF-8 stream.
  EXPECT_EQ(got[0],
            "mailcode-decode: 3行目: コードは17文字ですが、16文字あります:「０＠Ｆ０け　０＃ほ♀７６！　＞０＊Ｋ」");
}

TEST(Decode, MessagesShowTheInputSafelyInTheErrorStreamsEncoding) {
  const std::string input = "AB\x1B[31mC\x07\r\n";
  const std::string expected = "mailcode-decode: 1行目: 3文字目がコードの文字ではありません:「AB\\x1B[31mC\\x07」\n";
  const Outcome utf8 = decodeLines(input, Encoding::Utf8);
  const Outcome cp932 = decodeLines(input, Encoding::Cp932);  // converted back for the comparison
  EXPECT_EQ(utf8.err, expected);
  EXPECT_EQ(cp932.err, expected);
  EXPECT_EQ(utf8.status, 1);

  // A code typed in UTF-8 shows as text on either stream, converted for a code page 932 one, but for
  // what code page 932 lacks; code page 932 input shows on its own stream.
  for (const Encoding e : {Encoding::Utf8, Encoding::Cp932}) {
    const Outcome typed = decodeLines("０＠Ｆ\n" + toCp932("０＠Ｆ") + "\n", e);
    EXPECT_EQ(typed.err, "mailcode-decode: 1行目: コードは17文字ですが、3文字あります:「０＠Ｆ」\n" +
                             std::string("mailcode-decode: 2行目: コードは17文字ですが、3文字あります:") +
                             (e == Encoding::Cp932 ? "「０＠Ｆ」\n" : "「\\x82\\x4F\\x81\\x97\\x82\\x65」\n"));
  }
  const Outcome lacking = decodeLines("０€Ｆ\n", Encoding::Cp932);
  EXPECT_EQ(lacking.err, "mailcode-decode: 1行目: 2文字目がコードの文字ではありません:「０\\xE2\\x82\\xACＦ」\n");

  // The whole text up to 64 characters, and how many more: the end of a long line, where a slip may
  // be, is no longer cut off at a number of bytes.
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "０";
  const Outcome longer = decodeLines(seventy + "\n", Encoding::Utf8);
  EXPECT_EQ(longer.err, "mailcode-decode: 1行目: コードは17文字ですが、70文字あります:「" + seventy.substr(0, 64 * 3) +
                            "...(ほか6文字)」\n");

  // The longest quote, every character escaped in four bytes, fits the message line whole, its line
  // feed too, in either encoding, and the next message follows.
  std::string tags, escapes;
  for (int i = 0; i < 70; ++i) tags += "\U000E0001";
  for (int i = 0; i < 64; ++i) escapes += "\\xF3\\xA0\\x80\\x81";
  for (const Encoding e : {Encoding::Utf8, Encoding::Cp932}) {
    const Outcome widest = decodeLines(tags + "\nx\n", e);
    EXPECT_EQ(widest.err, "mailcode-decode: 1行目: 1文字目がコードの文字ではありません:「" + escapes +
                              "...(ほか6文字)」\nmailcode-decode: 2行目: 1文字目がコードの文字ではありません:「x」\n");
  }
}

// Lines end at LF, CR LF or a lone CR, and a byte order mark before the first line is skipped.
TEST(Decode, LineEndsAndAByteOrderMark) {
  for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
    const Outcome o =
        decodeLines("\xEF\xBB\xBF" + kCode1 + "\r" + kCode2 + "\r\n\r\nx\n" + kCode3, Encoding::Utf8, chunk);
    EXPECT_EQ(o.out, kFields1 + kFields2 + kFields3) << chunk;
    EXPECT_EQ(o.err, "mailcode-decode: 4行目: 1文字目がコードの文字ではありません:「x」\n") << chunk;
    EXPECT_EQ(o.status, 1);
  }
  // Anywhere else the mark is no code character.
  const Outcome later = decodeLines(kCode1 + "\n\xEF\xBB\xBF" + kCode2, Encoding::Utf8);
  EXPECT_EQ(later.out, kFields1);
  EXPECT_EQ(later.status, 1);
  // Also after a rejected line, which leaves the reader at the start of a line as the input's start does.
  const Outcome afterRejected = decodeLines("x\n\xEF\xBB\xBF" + kCode1, Encoding::Utf8);
  EXPECT_EQ(afterRejected.out, "");
  EXPECT_EQ(
      afterRejected.err,
      "mailcode-decode: 1行目: 1文字目がコードの文字ではありません:「x」\n"
      "mailcode-decode: 2行目: "
      "1文字目がコードの文字ではありません:「\\xEF\\xBB\\xBF０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ」\n"
      "mailcode-decode: 2行目: もしかして ０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ (1文字目の \\xEF\\xBB\\xBF を削除)\n");
  EXPECT_EQ(afterRejected.status, 1);
}

// A record with a fixed field wrong but a right checksum, in the printed form that the quick way reads,
// is rejected as the general way rejects it, under either rule: the code has zero101 set.
TEST(Decode, FixedFieldsAreCheckedTheQuickWayToo) {
  std::vector<std::string> codes = {"０んけ８ケ　０た「＋はＬん　え０セんマ"};
  for (const auto& [f, v] : {std::pair{field::zero101, 1}, std::pair{field::zero101, 0x7F}, std::pair{field::zero15, 1},
                             std::pair{field::kind, 4}}) {
    MailRecord r;
    r.setField(field::purpose, 2);
    r.setField(field::target, 150);
    r.encode();
    r.setField(f, v);
    r.updateChecksum();
    std::string code;
    for (int j = 0; j < CODE_GROUPS; ++j) {
      if (j == 5 || j == 12) code += "　";
      code += CodeAlphabetUtf8.substr(static_cast<std::size_t>(r.getField(7 * GroupOrder[j], 7)) * 3, 3);
    }
    codes.push_back(code);
  }
  for (const std::string& code : codes) {
    for (const std::string& text : {code, toCp932(code)}) {
      for (const CodeRule rule : {CodeRule::Written, CodeRule::Any}) {
        for (const bool asLine : {true, false}) {
          StringSource source(asLine ? text + "\n" : "");
          StringSink out, err;
          DecodeOptions options;
          options.errorEncoding = Encoding::Utf8;
          options.rule = rule;
          options.suggest = false;
          std::size_t quick = 0;
          options.quickCodeCount = &quick;
          const std::vector<const char*> argv = {text.c_str()};
          const int status = runDecode(asLine ? std::span<const char* const>() : argv, source, out, err, options);
          EXPECT_EQ(status, 1) << code;
          EXPECT_EQ(out.text, "") << code;
          EXPECT_EQ(quick, 0u) << code;
          EXPECT_NE(err.text.find("どのメールのコードにもならない内容です"), std::string::npos)
              << code << ": " << err.text;
        }
      }
    }
  }
}

TEST(Decode, QuickCodesReadAsTheGeneralWay) {
  // A line that is exactly a printed code, in code page 932 or UTF-8, is read the quick way; anything
  // else, and any code that fails a check, the general way. Both must give the same output, messages
  // and status, under either rule.
  std::mt19937 rng(11);
  const auto pick = [&](unsigned n) { return static_cast<std::size_t>(rng() % n); };
  std::string input;
  std::size_t exactWritten = 0;  // lines that are printed codes as an encoder writes them
  for (int i = 0; i < 4000; ++i) {
    MailRecord r;
    const std::size_t kind = pick(3);
    // Values of every length in digits: random bits, of a random count of them.
    for (const Question& q : Questions) r.setField(q.field, static_cast<std::int32_t>(rng() >> pick(32)));
    r.encode();       // an encoder's record
    if (kind == 1) {  // one that only --any reads: fixed fields right, the rest as they come
      r.setField(field::client, static_cast<std::int32_t>(rng()));
      r.setField(field::unset57, pick(4) == 0 ? 1 : 0);
      r.updateChecksum();
    }
    if (kind == 2) r.setField(static_cast<int>(pick(119)), 1, static_cast<std::int32_t>(rng()));  // a slip
    // The printed code in code page 932 or UTF-8, from the record's groups.
    const bool utf8 = pick(2) == 0;
    std::vector<std::string> chars;
    for (int j = 0; j < CODE_GROUPS; ++j) {
      const auto v = static_cast<std::size_t>(r.getField(7 * GroupOrder[j], 7));
      chars.push_back(utf8 ? std::string(CodeAlphabetUtf8.substr(3 * v, 3))
                           : std::string(CodeAlphabet.data() + 2 * v, 2));
    }
    const std::string separator(utf8 ? CodeSeparatorUtf8 : CodeSeparator);
    // The near misses: each reads, or fails, as the general way has it.
    const std::size_t variant = pick(12);
    const std::size_t at = pick(CODE_GROUPS);
    if (variant == 1) chars[at] = std::string(CodeAlphabetUtf8.substr(3 * pick(128), 3));  // another character
    if (variant == 2 && chars[at].size() == 3 && chars[at][0] == '\xEF')  // the half-width form, if it has one
      chars[at] = std::string(1, static_cast<char>(chars[at][2] - 0x80 + (chars[at][1] == '\xBD' ? 0x60 : 0x20)));
    if (variant == 3) chars[at] += ' ';                 // an extra space
    if (variant == 4) chars[at] = chars[at].substr(1);  // a byte short
    if (variant == 5 && !utf8) chars[at] = "\x82\x60";  // a full-width letter that is no code character
    if (variant == 10) chars[at][1 + pick(2) % (chars[at].size() - 1)] ^= pick(2) == 0 ? 0x40 : 0x80;  // one bit off
    std::string line;
    for (int j = 0; j < CODE_GROUPS; ++j) {
      std::string between = variant == 6 ? std::string(" ") : variant == 7 ? std::string() : separator;
      if (variant == 11 && j == (at < 9 ? 5 : 12)) between.back() ^= 1;  // another character in its place
      if (j == 5 || j == 12) line += between;
      line += chars[static_cast<std::size_t>(j)];
    }
    if (variant == 8) line = separator + line;
    if (kind == 0 && (variant == 0 || variant == 9)) ++exactWritten;
    input += line + (pick(5) == 0 ? "\r\n" : "\n");
  }
  // Output buffers of the default size, one that leaves no room for a whole line at all, and one that
  // often has too little left at its end: the quick way writes in place only where a line fits.
  for (const std::size_t bufferBytes : {std::size_t{0}, std::size_t{100}, std::size_t{1000}}) {
    std::vector<char> buffer(bufferBytes);
    for (const CodeRule rule : {CodeRule::Written, CodeRule::Any}) {
      SCOPED_TRACE((rule == CodeRule::Any ? "--any, " : "written codes, ") + std::to_string(bufferBytes) +
                   "-byte output buffer");
      const auto once = [&](bool quick, std::size_t& count) {
        StringSource source(input);
        StringSink out, err;
        DecodeOptions options;
        options.errorEncoding = Encoding::Utf8;
        options.rule = rule;
        options.quickCodes = quick;
        options.quickCodeCount = &count;
        options.outputBuffer = buffer;
        const int status = runDecode({}, source, out, err, options);
        return std::to_string(status) + "\n" + out.text + "--\n" + err.text;
      };
      std::size_t quick = 0, general = 0;
      const std::string expected = once(false, general);
      ASSERT_EQ(once(true, quick), expected);
      EXPECT_EQ(general, 0u);
      EXPECT_GE(quick, exactWritten) << "every printed code as written takes the quick way";
      EXPECT_LT(quick, 4000u) << "the near misses that fail must not";
    }
  }
}

// Each field's value in decimal, at every length in digits and at the ends of its range, read the quick
// way and the general way. --any, so that the values stay as set.
TEST(Decode, FieldsInDecimalBothWays) {
  struct Case {
    std::array<std::int32_t, QUESTION_COUNT> values;  // in the order the fields are printed
    const char* fields;
  };
  static const Case kCases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "purpose=0 dungeon=0 floor=0 rescueText=0 mailId=0 client=0 target=0 searchItem=0 rewardType=0 "
       "rewardItem=0"},
      {{7, 127, 127, 255, 65535, 511, 511, 255, 15, 255},
       "purpose=7 dungeon=127 floor=127 rescueText=255 mailId=65535 client=511 target=511 searchItem=255 "
       "rewardType=15 rewardItem=255"},
      {{1, 9, 10, 99, 9, 100, 101, 109, 10, 110},
       "purpose=1 dungeon=9 floor=10 rescueText=99 mailId=9 client=100 target=101 searchItem=109 rewardType=10 "
       "rewardItem=110"},
      // mailId about each place where its number of digits changes, and with zeros inside
      {{2, 1, 2, 3, 10, 4, 5, 6, 7, 8},
       "purpose=2 dungeon=1 floor=2 rescueText=3 mailId=10 client=4 target=5 searchItem=6 rewardType=7 "
       "rewardItem=8"},
      {{0, 0, 0, 0, 99, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 100, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 999, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 1000, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 1001, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 1010, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 9999, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 10000, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 10007, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 20304, 0, 0, 0, 0, 0}, nullptr},
      {{0, 0, 0, 0, 65099, 0, 0, 0, 0, 0}, nullptr},
  };
  for (const Case& c : kCases) {
    const std::string mailId = std::to_string(c.values[4]);
    SCOPED_TRACE(c.fields != nullptr ? c.fields : "mailId=" + mailId);
    const std::string expected =
        (c.fields != nullptr ? std::string(c.fields)
                             : "purpose=0 dungeon=0 floor=0 rescueText=0 mailId=" + mailId +
                                   " client=0 target=0 searchItem=0 rewardType=0 rewardItem=0") +
        "\n";
    MailRecord r;
    for (std::size_t i = 0; i < QUESTION_COUNT; ++i) r.setField(Questions[i].field, c.values[i]);
    r.updateChecksum();
    for (const bool utf8 : {false, true}) {
      std::string code;
      for (int j = 0; j < CODE_GROUPS; ++j) {
        if (j == 5 || j == 12) code += utf8 ? CodeSeparatorUtf8 : CodeSeparator;
        const auto v = static_cast<std::size_t>(r.getField(7 * GroupOrder[j], 7));
        code += utf8 ? CodeAlphabetUtf8.substr(3 * v, 3) : std::string_view(CodeAlphabet.data() + 2 * v, 2);
      }
      for (const bool quick : {true, false}) {
        StringSource source(code + "\n");
        StringSink out, err;
        std::size_t count = 0;
        DecodeOptions options;
        options.rule = CodeRule::Any;
        options.quickCodes = quick;
        options.quickCodeCount = &count;
        EXPECT_EQ(runDecode({}, source, out, err, options), 0);
        EXPECT_EQ(out.text, expected) << (quick ? "quick" : "general") << (utf8 ? ", UTF-8" : ", code page 932");
        EXPECT_EQ(count, quick ? 1u : 0u);
      }
    }
  }
}

TEST(Decode, AnyAcceptsWhatNoEncoderWrites) {
  MailRecord r;  // "take me to" with a client that is not the target
  r.setField(field::purpose, 2);
  r.setField(field::target, 150);
  r.encode();
  r.setField(field::client, 22);
  r.updateChecksum();
  std::string code;
  for (int j = 0; j < CODE_GROUPS; ++j)
    code += CodeAlphabetUtf8.substr(static_cast<std::size_t>(r.getField(7 * GroupOrder[j], 7)) * 3, 3);
  EXPECT_EQ(decodeLines(code).status, 1);
  StringSource source(code);
  StringSink out, err;
  DecodeOptions options;
  options.rule = CodeRule::Any;
  EXPECT_EQ(runDecode({}, source, out, err, options), 0);
  EXPECT_EQ(out.text.substr(0, out.text.find(" searchItem")),
            "purpose=2 dungeon=0 floor=0 rescueText=0 mailId=0 client=22 target=150");
}

TEST(Decode, AReadThatFailsIsReported) {
  class FailingSource final : public InputSource {
   public:
    explicit FailingSource(std::string first) : first_(std::move(first)) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override {
      if (first_.empty()) return -1;
      const std::size_t n = first_.copy(buffer, size);
      first_.erase(0, n);
      return static_cast<std::ptrdiff_t>(n);
    }
    std::string_view failure() const override { return "Is a directory"; }

   private:
    std::string first_;
  } source(kCode1 + "\n");
  StringSink out, err;
  DecodeOptions options;
  options.errorEncoding = Encoding::Utf8;
  EXPECT_EQ(runDecode({}, source, out, err, options), 1);
  EXPECT_EQ(out.text, kFields1);
  EXPECT_EQ(err.text, "mailcode-decode: 入力を読めませんでした: Is a directory\n");
}

TEST(Decode, OverlongLineIsReportedWithoutBeingHeld) {
  const std::string longLine(3 * DECODE_LINE_BYTES, 'A');
  const Outcome o = decodeLines(longLine + "\n" + kCode1 + "\n" + longLine, Encoding::Utf8, 4096);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kFields1);
  // Its first 64 characters, and at least how many more the reader kept of it.
  const std::string shown = std::string(64, 'A') + "...(ほか" + std::to_string(DECODE_LINE_BYTES - 64) + "文字以上)";
  EXPECT_EQ(o.err, "mailcode-decode: 1行目: 行が長すぎます:「" + shown +
                       "」\nmailcode-decode: 3行目: 行が長すぎます:「" + shown + "」\n");
}

TEST(Decode, ArgumentsAreCodesNumberedByPosition) {
  const Outcome o = decodeArguments({kCode3, "", toCp932(kCode4), "0@f0"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, kFields3 + kFields4);
  EXPECT_EQ(o.err,
            "mailcode-decode: 2番目の引数: コードは17文字ですが、0文字あります:「」\n"
            "mailcode-decode: 4番目の引数: 3文字目がコードの文字ではありません:「0@f0」\n");

  const Outcome good = decodeArguments({kCode1, "０＠Ｆ０け０＃ほ♀７６！＞０＊ＫＰ"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, kFields1 + kFields1);
}

TEST(Decode, FailedWriteGivesStatusOne) {
  // Read in pieces that end inside the second code: the part read when output fails is no line.
  for (std::size_t chunk : {std::size_t{1} << 20, kCode1.size() + 11}) {
    StringSource source(kCode1 + "\n" + kCode1 + "\n", chunk);
    StringSink out(0);
    StringSink err;
    EXPECT_EQ(runDecode({}, source, out, err), 1);
    EXPECT_EQ(fromCp932(err.text), "mailcode-decode: 出力を書き込めませんでした: No space left on device\n") << chunk;
  }
}

// Every code the dialogue prints reads back as valid, and the fields shown are the record that gives
// that very code again.
TEST(Decode, EveryCodeTheDialoguePrintsDecodes) {
  std::mt19937 rng(7);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string answers;
  for (int pass = 0; pass < 400; ++pass) {
    if (pass > 0) answers += "1\n";
    const int purpose = pick(-1, 12);
    answers += std::to_string(purpose) + "\n";
    // Five questions always, the target for 2 and 3, the search item above 2, then the two rewards.
    const int questions = 7 + (purpose == 2 || purpose == 3) + (purpose > 2);
    for (int q = 0; q < questions; ++q) {
      const int kind = pick(0, 9);
      const int value = kind == 0 ? pick(-2000000000, 2000000000) : kind == 1 ? pick(-5, -1) : pick(0, 700);
      answers += std::to_string(value) + "\n";
    }
  }
  answers += "0\n";

  StringSource dialogueIn(answers);
  StringSink dialogueOut;
  StringSink dialogueErr;
  // Values outside their fields get warnings, which change nothing.
  ASSERT_EQ(runDialogue(dialogueIn, dialogueOut, dialogueErr), 0) << dialogueErr.text;

  // A code line is the one line of 38 bytes whose sixth character is the separator.
  std::string codes;
  std::vector<std::string> printed;
  std::istringstream lines(dialogueOut.text);
  std::string line;
  while (std::getline(lines, line))
    if (line.size() == CODE_TEXT_BYTES && line.compare(10, 2, "\x81\x40") == 0) {
      printed.push_back(line);
      codes += line + "\n";
    }
  ASSERT_EQ(printed.size(), 400u);

  const Outcome o = decodeLines(codes);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  std::istringstream decoded(o.out);
  std::size_t n = 0;
  while (std::getline(decoded, line)) {
    ASSERT_LT(n, printed.size());
    MailRecord r;
    std::istringstream fields(line);
    std::string item;
    const Field order[] = {field::purpose, field::dungeon, field::floor,      field::rescueText, field::mailId,
                           field::client,  field::target,  field::searchItem, field::rewardType, field::rewardItem};
    for (const Field f : order) {
      ASSERT_TRUE(fields >> item);
      r.setField(f, std::stoi(item.substr(item.find('=') + 1)));
    }
    const CodeText& again = r.encode();
    EXPECT_EQ(std::string(again.data(), CODE_TEXT_BYTES), printed[n]) << line;
    ++n;
  }
  EXPECT_EQ(n, printed.size());
}

// After the message for a rejected code, a line for each valid code one slip away and the count of the
// rest, on standard error only: standard output gets no fields for a guess, and the status stays 1.
TEST(Decode, SuggestsTheCodesNearARejectedOne) {
  struct Case {
    const char* name;
    std::string input;
    std::string err;  // UTF-8
  };
  const std::string at2 = "mailcode-decode: 2行目: ";
  const Case kCases[] = {
      {"a kana in the other script", kCode1 + "\n" + "０んケ０ケ　０た「＋きＬん　え０セんマ\n",
       at2 + "チェックサムが合いません(どこかの文字が写し間違っています):「０んケ０ケ　０た「＋きＬん　え０セんマ」\n" +
           at2 + "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (3文字目 ケ→け)\n" + at2 +
           "もしかして ０をケ０ケ　０た「＋きＬん　え０セんマ (2文字目 ん→を)\n" + at2 +
           "もしかして ０んケ０ヌ　０た「＋きＬん　え０セんマ (5文字目 ケ→ヌ)\n" + at2 +
           "もしかして ０んケ０ケ　０たよ＋きＬん　え０セんマ (8文字目 「→よ)\n" + at2 +
           "もしかして ０んケ０ケ　０た「＋ヲＬん　え０セんマ (10文字目 き→ヲ)\n" + at2 + "ほかに 4 件\n"},
      {"two slips, one of them a kanji", kCode1 + "\n" + "０んけ０ケ　０た」＋きＬん　え〇セんマ\n",
       at2 + "14文字目がコードの文字ではありません:「０んけ０ケ　０た」＋きＬん　え〇セんマ」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (8文字目 」→「、14文字目 〇→０)\n"},
      {"swapped", kCode1 + "\n" + "ん０け０ケ　０た「＋きＬん　え０セんマ\n",
       at2 + "チェックサムが合いません(どこかの文字が写し間違っています):「ん０け０ケ　０た「＋きＬん　え０セんマ」\n" +
           at2 + "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (1文字目と2文字目を入れ替え)\n"},
      {"one left out", kCode1 + "\n" + "０んけ０ケ　た「＋きＬん　え０セんマ\n",
       at2 + "コードは17文字ですが、16文字あります:「０んけ０ケ　た「＋きＬん　え０セんマ」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (6文字目に ０ を挿入)\n"},
      {"one too many, a control character shown safely", kCode1 + "\n" + "０んけ０ケ　０た「＋きＬん　え０セんマ\x1B\n",
       at2 + "18文字目がコードの文字ではありません:「０んけ０ケ　０た「＋きＬん　え０セんマ\\x1B」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (18文字目の \\x1B を削除)\n"},
      {"a narrow form shown as typed", kCode1 + "\n" + "0んけ0ｹｹ 0た｢+きLん え0ｾんﾏ\n",
       at2 + "コードは17文字ですが、18文字あります:「0んけ0ｹｹ 0た｢+きLん え0ｾんﾏ」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (5文字目の ｹ を削除)\n"},
      {"a half-width ﾝ, no code character, shown as typed", kCode1 + "\n" + "０ﾝけ０ケ　０た「＋きＬん　え０セんマ\n",
       at2 + "2文字目がコードの文字ではありません:「０ﾝけ０ケ　０た「＋きＬん　え０セんマ」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (2文字目 ﾝ→ん)\n"},
      {"an ASCII O shown as typed", kCode1 + "\n" + "０んけ０ケ　Oた「＋きＬん　え０セんマ\n",
       at2 + "6文字目がコードの文字ではありません:「０んけ０ケ　Oた「＋きＬん　え０セんマ」\n" + at2 +
           "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (6文字目 O→０)\n"},
      {"none near", kCode1 + "\n" + "０カけ０ケ　０た「＋きＬん　えモセんマ\n",
       at2 + "チェックサムが合いません(どこかの文字が写し間違っています):「０カけ０ケ　０た「＋きＬん　えモセんマ」\n"},
  };
  for (const Case& c : kCases) {
    for (const Encoding e : {Encoding::Utf8, Encoding::Cp932}) {
      const Outcome o = decodeLines(c.input, e);
      EXPECT_EQ(o.status, 1) << c.name;
      EXPECT_EQ(o.out, kFields1) << c.name << ": a suggestion is never the answer";
      // The same text in code page 932, with the input's characters converted.
      EXPECT_EQ(o.err, c.err) << c.name << (e == Encoding::Utf8 ? "" : " in code page 932");
    }
  }
}

TEST(Decode, SuggestsForArgumentsAndOnlyWhenAsked) {
  const std::string slipped = "０んけ０ケ　０た「＋きＬん　え０セん";  // マ left out
  StringSource source("");
  StringSink out, err;
  DecodeOptions options;
  options.errorEncoding = Encoding::Utf8;
  const std::vector<const char*> argv = {kCode3.c_str(), slipped.c_str()};
  EXPECT_EQ(runDecode(argv, source, out, err, options), 1);
  EXPECT_EQ(out.text, kFields3);
  const std::string at = "mailcode-decode: 2番目の引数: ";
  const std::string reason = at + "コードは17文字ですが、16文字あります:「" + slipped + "」\n";
  EXPECT_EQ(err.text, reason + at + "もしかして ０んけ０ケ　０た「＋きＬん　え０セれん (16文字目に れ を挿入)\n" + at +
                          "もしかして ０んけ０ケ　０た「＋きＬん　え０セんマ (17文字目に マ を挿入)\n");

  StringSink quietOut, quietErr;
  options.suggest = false;
  EXPECT_EQ(runDecode(argv, source, quietOut, quietErr, options), 1);
  EXPECT_EQ(quietOut.text, kFields3);
  EXPECT_EQ(quietErr.text, reason);
}

// A code pasted into a line of chat reads as if it stood alone: as a line and as an argument, in either
// encoding, apart from its words by an ideographic or an ASCII space. A wrong one is reported as itself,
// with its suggestions; a line with no code in it, or two, as it is.
TEST(Decode, ACodeAmongOtherWordsReadsAsTheCode) {
  const std::string spaced = "０んけ０ケ ０た「＋きＬん え０セんマ";
  std::vector<std::string> valid;
  for (const std::string& code : {kCode3, spaced})
    for (const std::string& line :
         {"救助お願いします！ " + code + " よろしく", "救助お願いします！　" + code + "　よろしく"})
      for (const std::string& text : {line, toCp932(line)}) valid.push_back(text);
  std::string lines;
  for (const std::string& text : valid) lines += text + "\n";
  const Outcome read = decodeLines(lines);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.err, "");
  const Outcome given = decodeArguments(valid);
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "");
  std::string fields;
  for (std::size_t k = 0; k < valid.size(); ++k) fields += kFields3;
  EXPECT_EQ(read.out, fields);
  EXPECT_EQ(given.out, fields);

  // Two ン for ん, as a katakana input method gives them: the code's own reason and suggestion.
  const std::string slipped = "０ンけ０ケ　０た「＋きＬン　え０セんマ";
  for (const std::string& line : {"これです " + slipped + " よろしく", toCp932("これです " + slipped + " よろしく")}) {
    const Outcome o = decodeLines(kCode1 + "\n" + line + "\n", Encoding::Utf8);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, kFields1);
    const std::string at2 = "mailcode-decode: 2行目: ";
    EXPECT_EQ(o.err.substr(0, o.err.find(":「")), at2 + "2文字目がコードの文字ではありません");
    EXPECT_NE(o.err.find("もしかして " + kCode3 + " (2文字目 ン→ん、12文字目 ン→ん)"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("これ"), std::string::npos) << "only the code is quoted: " << o.err;
  }

  // No code, or two: the line as it is, as before.
  const Outcome none = decodeLines("救助お願いします！ よろしく\n" + kCode3 + " " + kCode3 + "\n", Encoding::Utf8);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.substr(0, none.err.find(":「")), "mailcode-decode: 1行目: 1文字目がコードの文字ではありません");
  EXPECT_NE(none.err.find("2行目: コードは17文字ですが、34文字あります"), std::string::npos) << none.err;
}

// The half-width forms of code characters read as the code itself, in either encoding, with no message.
TEST(Decode, HalfWidthFormsReadAsTheCode) {
  const std::string halfWidth = "0んけ0ｹ 0た｢+きLん え0ｾんﾏ";
  const Outcome o = decodeLines(halfWidth + "\n" + toCp932(halfWidth) + "\n", Encoding::Utf8);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kFields3 + kFields3);
  EXPECT_EQ(o.err, "");
}

TEST(Decode, BothHelpsFitEightyColumnsAndNameTheSameOptions) { expectHelpFits(DecodeProgram); }

}  // namespace
