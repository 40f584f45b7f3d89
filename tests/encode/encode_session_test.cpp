#include "encode_session.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/help_check.h"
#include "decode_session.h"
#include "encode_texts.h"
#include "iconv_helper.h"
#include "io/failing_source.h"
#include "io/memory_streams.h"
#include "line_reader.h"
#include "mail_record.h"
#include "questions.h"

namespace {

struct Outcome {
  int status;
  std::string out;  // in UTF-8 whatever the codes were written in
  std::string err;  // likewise
};

Outcome fromStreams(int status, const StringSink& out, const StringSink& err, Encoding encoding) {
  if (encoding == Encoding::Utf8) return {status, out.text, err.text};
  return {status, fromCp932(out.text), fromCp932(err.text)};
}

Outcome encodeLines(const std::string& input, Encoding encoding = Encoding::Utf8, std::size_t chunk = 1 << 20) {
  StringSource source(input, chunk);
  StringSink out;
  StringSink err;
  const int status = runEncode({}, source, out, err, {encoding, encoding});
  return fromStreams(status, out, err, encoding);
}

// In a code page 932 run the arguments are given in code page 932 too.
Outcome encodeArguments(const std::vector<std::string>& arguments, Encoding encoding = Encoding::Utf8) {
  std::vector<std::string> given;
  for (const std::string& a : arguments) given.push_back(encoding == Encoding::Utf8 ? a : toCp932(a));
  std::vector<const char*> argv;
  for (const std::string& a : given) argv.push_back(a.c_str());
  StringSource source("purpose=1\n");
  StringSink out;
  StringSink err;
  const int status = runEncode(argv, source, out, err, {encoding, encoding});
  EXPECT_EQ(source.consumed(), 0u) << "with arguments the input is not read";
  return fromStreams(status, out, err, encoding);
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The worked examples: the words of a mail and the code the dialogue prints for the same answers.
const struct {
  const char* words;
  const char* code;
} kExamples[] = {
    {"purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=30 target=150 rewardType=9 rewardItem=20",
     "０んけ０ケ　０た「＋きＬん　え０セんマ"},
    {"purpose=0 dungeon=5 floor=3 rescueText=10 mailId=1234 client=25 rewardType=2 rewardItem=100",
     "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ"},
    {"rewardItem=60 rewardType=3 mailId=42 rescueText=3 floor=9 dungeon=20 purpose=1",  // any order
     "００Ｆ０け　０Ｒか０す０３　セ０♀なＦ"},
    {"purpose=4 dungeon=1 floor=1", "００Ｇ０４　０！Ｘ１６００　８０００８"},
    {"purpose=004 dungeon=01 floor=0001", "００Ｇ０４　０！Ｘ１６００　８０００８"},  // leading zeros
    // What mailcode-decode prints for the first example gives its code back.
    {"purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=150 target=150 searchItem=48 rewardType=9 "
     "rewardItem=20",
     "０んけ０ケ　０た「＋きＬん　え０セんマ"},
    {"purpose=0 dungeon=1 floor=3 client=25 rewardType=2 rewardItem=7", "００Ｆ０け　０！７♀ネ６０　＞０＊０８"},
    {"purpose=4 dungeon=40 floor=12 client=7 searchItem=100 rewardType=0", "００ヒ０）　０！Ｘ７ヌ１０　ふ０３０け"},
};

TEST(EncodeTexts, CompileTimeCodePage932MatchesIconv) {
  namespace e = encode_texts;
  for (const Text& t : {e::rangeHead, e::rangeTail, e::unknownName, e::repeatedName, e::notNameValue, e::notJsonObject})
    EXPECT_EQ(std::string(t.cp932), toCp932(t.utf8)) << t.utf8;
}

TEST(EncodeSession, WorkedExamplesFromArgumentsAndLinesInBothEncodings) {
  std::string lines;
  std::string codes;
  for (const auto& e : kExamples) {
    lines += std::string(e.words) + "\n";
    codes += std::string(e.code) + "\n";
    for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
      const Outcome o = encodeArguments(wordsOf(e.words), encoding);
      EXPECT_EQ(o.status, 0) << e.words;
      EXPECT_EQ(o.out, std::string(e.code) + "\n") << e.words;
      EXPECT_EQ(o.err, "") << e.words;
    }
  }
  for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
    const Outcome o = encodeLines(lines, encoding);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, codes);
    EXPECT_EQ(o.err, "");
  }
  // Code page 932 output is the dialogue's bytes: 38 of them and a line feed.
  StringSource none("");
  StringSink out;
  StringSink err;
  const char* const words[] = {"purpose=4", "dungeon=1", "floor=1"};
  EXPECT_EQ(runEncode(words, none, out, err), 0);
  EXPECT_EQ(out.text, toCp932("００Ｇ０４　０！Ｘ１６００　８０００８") + "\n");
}

// Each wrong mail gets one message, for its first wrong word, and no code; the mails around it are made.
// The words come in the message stream's encoding, so they are shown as they are where printable.
TEST(EncodeSession, RejectionsNameTheWordAndGiveNoCode) {
  const struct {
    const char* words;
    int wrongWord;  // which of the words is reported, counting from 1
    const char* message;
  } kCases[] = {
      {"purpose=8", 1, "purpose は 0～7 の数です:「purpose=8」"},
      {"dungeon=128", 1, "dungeon は 0～127 の数です:「dungeon=128」"},
      {"floor=128", 1, "floor は 0～127 の数です:「floor=128」"},
      {"purpose=2 rescueText=256", 2, "rescueText は 0～255 の数です:「rescueText=256」"},
      {"mailId=65536", 1, "mailId は 0～65535 の数です:「mailId=65536」"},
      {"client=512", 1, "client は 0～511 の数です:「client=512」"},
      {"target=512", 1, "target は 0～511 の数です:「target=512」"},
      {"searchItem=256", 1, "searchItem は 0～255 の数です:「searchItem=256」"},
      {"rewardType=16", 1, "rewardType は 0～15 の数です:「rewardType=16」"},
      {"rewardItem=256", 1, "rewardItem は 0～255 の数です:「rewardItem=256」"},
      {"floor=99999999999999999999", 1, "floor は 0～127 の数です:「floor=99999999999999999999」"},
      {"floor=-1", 1, "floor は 0～127 の数です:「floor=-1」"},
      {"floor=+1", 1, "floor は 0～127 の数です:「floor=+1」"},
      // A sign is no digit, even before a zero, which a signed reading would take for 0.
      {"purpose=-0", 1, "purpose は 0～7 の数です:「purpose=-0」"},
      {"floor=+0", 1, "floor は 0～127 の数です:「floor=+0」"},
      {"purpose=2 mailId=-00", 2, "mailId は 0～65535 の数です:「mailId=-00」"},
      {"floor=", 1, "floor は 0～127 の数です:「floor=」"},
      {"floor=1.5", 1, "floor は 0～127 の数です:「floor=1.5」"},
      {"floor=0x10", 1, "floor は 0～127 の数です:「floor=0x10」"},
      {"floor=１", 1, "floor は 0～127 の数です:「floor=１」"},
      {"floor=2=3", 1, "floor は 0～127 の数です:「floor=2=3」"},
      {"floor=\x1B[2J", 1, "floor は 0～127 の数です:「floor=\\x1B[2J」"},
      {"floor=12345678901234567890123456789012345678901234567890", 1,
       "floor は 0～127 の数です:「floor=12345678901234567890123456789012345678901234567890」"},
      {"colour=3", 1, "知らない名前です:「colour=3」"},
      {"Floor=3", 1, "知らない名前です:「Floor=3」"},
      {"=3", 1, "知らない名前です:「=3」"},
      {"floor", 1, "名前=値 の形ではありません:「floor」"},
      {"floor=2 dungeon=3 floor=2", 3, "名前が二度あります:「floor=2」"},
      {"floor=2 floor=x", 2, "名前が二度あります:「floor=x」"},
      {"colour=3 floor=300 floor", 1, "知らない名前です:「colour=3」"},
      {"purpose=1 floor=300 colour=3", 2, "floor は 0～127 の数です:「floor=300」"},
  };
  const std::string before = "purpose=4 dungeon=1 floor=1";
  const std::string after = "purpose=0 dungeon=1 floor=3 client=25 rewardType=2 rewardItem=7";
  const std::string codes = "００Ｇ０４　０！Ｘ１６００　８０００８\n００Ｆ０け　０！７♀ネ６０　＞０＊０８\n";
  for (const auto& c : kCases) {
    for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
      const std::string input = before + "\n" + c.words + "\n" + after + "\n";
      const Outcome lines = encodeLines(encoding == Encoding::Utf8 ? input : toCp932(input), encoding);
      EXPECT_EQ(lines.status, 1) << c.words;
      EXPECT_EQ(lines.out, codes) << c.words;
      EXPECT_EQ(lines.err, std::string("mailcode-encode: 2行目: ") + c.message + "\n") << c.words;

      const Outcome arguments = encodeArguments(wordsOf(c.words), encoding);
      EXPECT_EQ(arguments.status, 1) << c.words;
      EXPECT_EQ(arguments.out, "") << c.words;
      EXPECT_EQ(arguments.err, "mailcode-encode: " + std::to_string(c.wrongWord) + "番目の引数: " + c.message + "\n")
          << c.words;
    }
  }
}

// An argument is one word as it is, white space and all; an empty one is no name=value either.
TEST(EncodeSession, EachArgumentIsOneWord) {
  const Outcome spaced = encodeArguments({"floor=1", "purpose=2 dungeon=3"});
  EXPECT_EQ(spaced.status, 1);
  EXPECT_EQ(spaced.err, "mailcode-encode: 2番目の引数: purpose は 0～7 の数です:「purpose=2 dungeon=3」\n");
  const Outcome empty = encodeArguments({"floor=1", ""});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "mailcode-encode: 2番目の引数: 名前=値 の形ではありません:「」\n");
}

// Lines end at LF, CR LF or CR and count alike; lines of white space are skipped but counted; a byte
// order mark before the first line is skipped; the last line needs no line end.
TEST(EncodeSession, LinesInEveryFormCountAlike) {
  const std::string input = "\xEF\xBB\xBF" + std::string(kExamples[0].words) + "\r\n" +  // 1
                            "\n" +                                                       // 2
                            " \t \r" +                                                   // 3
                            "dungeon=1\tpurpose=4  floor=1\r" +                          // 4
                            "\v\f\n" +                                                   // 5
                            "bad\r\n" +                                                  // 6
                            kExamples[1].words;                                          // 7
  const std::string codes = std::string(kExamples[0].code) + "\n" + kExamples[3].code + "\n" + kExamples[1].code + "\n";
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    const Outcome o = encodeLines(input, Encoding::Utf8, chunk);
    EXPECT_EQ(o.status, 1) << chunk;
    EXPECT_EQ(o.out, codes) << chunk;
    EXPECT_EQ(o.err, "mailcode-encode: 6行目: 名前=値 の形ではありません:「bad」\n") << chunk;
  }
  // Anywhere but at the very start the mark is part of its word, also right after a rejected line.
  const Outcome afterRejected = encodeLines(
      "bad\n\xEF\xBB\xBF"
      "floor=1",
      Encoding::Utf8);
  EXPECT_EQ(afterRejected.status, 1);
  EXPECT_EQ(afterRejected.out, "");
  EXPECT_EQ(afterRejected.err,
            "mailcode-encode: 1行目: 名前=値 の形ではありません:「bad」\n"
            "mailcode-encode: 2行目: 知らない名前です:「\\xEF\\xBB\\xBFfloor=1」\n");
  const Outcome blank = encodeLines("\n \n\r\n");
  EXPECT_EQ(blank.status, 0);
  EXPECT_EQ(blank.out, "");
  EXPECT_EQ(encodeLines("").status, 0);
}

TEST(EncodeSession, OverlongLineIsRejectedWithoutBeingHeld) {
  // 1024 bytes is still a line: one word of leading zeros.
  const std::string longest = "floor=" + std::string(LineReader::LINE_BYTES - 7, '0') + "1";
  ASSERT_EQ(longest.size(), LineReader::LINE_BYTES);
  const std::string tooLong = longest + "0";
  const Outcome o = encodeLines(longest + "\n" + tooLong + "\n" + kExamples[3].words + "\n", Encoding::Utf8, 100);
  EXPECT_EQ(o.status, 1);
  MailRecord floor1;
  floor1.setField(field::floor, 1);
  const CodeText& code = floor1.encode();
  EXPECT_EQ(o.out, fromCp932(std::string(code.data(), CODE_TEXT_BYTES)) + "\n" + kExamples[3].code + "\n");
  EXPECT_EQ(o.err, "mailcode-encode: 2行目: 行が長すぎます:「floor=" + std::string(58, '0') + "...(ほか" +
                       std::to_string(LineReader::LINE_BYTES - 64) + "文字以上)」\n");
}

// Each message lands after the codes of the mails before it, also when the input is read at once.
TEST(EncodeSession, MessagesFollowTheOutputBeforeThem) {
  SharedLog log;
  StringSource source(std::string(kExamples[0].words) + "\nfloor=200\n" + kExamples[1].words + "\ncolour=1");
  EXPECT_EQ(runEncode({}, source, log.out, log.err, {Encoding::Utf8, Encoding::Utf8}), 1);
  EXPECT_EQ(log.text, std::string(kExamples[0].code) +
                          "\n[mailcode-encode: 2行目: floor は 0～127 の数です:「floor=200」\n]" + kExamples[1].code +
                          "\n[mailcode-encode: 4行目: 知らない名前です:「colour=1」\n]");
}

// Someone typing sees each line's code before the next line is read; a batch's output waits for its
// buffer to fill, and goes out in one write here.
TEST(EncodeSession, OutputGoesOutBeforeEveryReadOnlyWhereAReadMayWait) {
  struct Case {
    bool inputMayWait;
    std::size_t writes;
  };
  static const Case kCases[] = {{true, 3}, {false, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.inputMayWait ? "input may wait" : "batch");
    const std::string line = std::string(kExamples[0].words) + "\n";
    StringSource source(line + line + line, line.size());
    StringSink out;
    StringSink err;
    EncodeOptions options{Encoding::Utf8, Encoding::Utf8};
    options.inputMayWait = c.inputMayWait;
    EXPECT_EQ(runEncode({}, source, out, err, options), 0);
    const std::string code = std::string(kExamples[0].code) + "\n";
    EXPECT_EQ(out.text, code + code + code);
    EXPECT_EQ(out.writes(), c.writes);
  }
}

TEST(EncodeSession, ReadFailureIsReportedWithTheSystemsReason) {
  FailingSource source(std::string(kExamples[3].words) + "\nfloor=1", 5, "Is a directory");
  StringSink out;
  StringSink err;
  EXPECT_EQ(runEncode({}, source, out, err, {Encoding::Utf8, Encoding::Utf8}), 1);
  EXPECT_EQ(out.text, std::string(kExamples[3].code) + "\n");  // the line the failure cut is no mail
  EXPECT_EQ(err.text, "mailcode-encode: 入力を読めませんでした: Is a directory\n");
}

TEST(EncodeSession, FailedWriteEndsTheRunWithStatusOne) {
  std::string input;
  for (int i = 0; i < 2000; ++i) input += std::string(kExamples[0].words) + "\n";
  constexpr std::size_t kChunk = 4096;
  StringSource source(input, kChunk);
  StringSink out(0);
  StringSink err;
  EXPECT_EQ(runEncode({}, source, out, err), 1);
  EXPECT_EQ(fromCp932(err.text), "mailcode-encode: 出力を書き込めませんでした: No space left on device\n");
  // The first write goes out before the second read, and fails: nothing more is read.
  EXPECT_EQ(source.consumed(), kChunk);
}

// A random value for each field, some of them left out; the names in a random order.
std::string randomMail(std::mt19937& rng, MailRecord& expected) {
  std::vector<const Question*> order;
  for (const Question& n : Questions) order.push_back(&n);
  std::shuffle(order.begin(), order.end(), rng);
  std::string words;
  for (const Question* n : order) {
    if (rng() % 4 == 0) continue;  // left out: 0
    const int value = std::uniform_int_distribution<int>(0, (1 << n->field.width) - 1)(rng);
    expected.setField(n->field, value);
    words += (words.empty() ? "" : " ") + std::string(n->name) + "=" + std::to_string(value);
  }
  return words;
}

std::string fieldsOf(const MailRecord& r) {
  std::string line;
  for (const Question& n : Questions)
    line += (line.empty() ? "" : " ") + std::string(n.name) + "=" + std::to_string(r.getField(n.field));
  return line + "\n";
}

// Field values made into codes read back, through the decoder, as the fields the encoder wrote: the
// values given, after the fix-ups that encoding makes.
TEST(EncodeSession, DecoderReadsBackTheFieldsOfRandomMails) {
  std::mt19937 rng(11);
  std::string mails;
  std::string fields;
  for (int i = 0; i < 500; ++i) {
    MailRecord expected;
    mails += randomMail(rng, expected) + "\n";
    expected.normalize();
    fields += fieldsOf(expected);
  }
  for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
    StringSource source(mails);
    StringSink codes;
    StringSink err;
    ASSERT_EQ(runEncode({}, source, codes, err, {encoding, encoding}), 0) << err.text;
    StringSource decoderIn(codes.text);
    StringSink decoded;
    StringSink decoderErr;
    EXPECT_EQ(runDecode({}, decoderIn, decoded, decoderErr), 0) << decoderErr.text;
    EXPECT_EQ(decoded.text, fields);
  }
}

// Codes of random records, decoded, make the same codes again.
TEST(EncodeSession, DecodedCodesEncodeToThemselves) {
  std::mt19937 rng(12);
  std::string codes;
  for (int i = 0; i < 500; ++i) {
    MailRecord r;
    for (const Question& n : Questions)
      r.setField(n.field, std::uniform_int_distribution<int>(0, (1 << n.field.width) - 1)(rng));
    const CodeText& code = r.encode();
    codes += fromCp932(std::string(code.data(), CODE_TEXT_BYTES)) + "\n";
  }
  for (Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
    StringSource decoderIn(encoding == Encoding::Utf8 ? codes : toCp932(codes));
    StringSink fields;
    StringSink decoderErr;
    ASSERT_EQ(runDecode({}, decoderIn, fields, decoderErr), 0) << decoderErr.text;
    const Outcome again = encodeLines(fields.text, encoding);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, codes);
  }
}

TEST(EncodeSession, QuickLinesMakeTheCodesOfTheGeneralWay) {
  // A line naming every field in the table's order, one space apart, is read the quick way; any other
  // line, or one with a value its field cannot hold, the general way. Both must give the same codes,
  // messages and status.
  std::mt19937 rng(12);
  const auto pick = [&](unsigned n) { return static_cast<std::size_t>(rng() % n); };
  std::string input;
  std::size_t exact = 0;  // lines in the quick form with every value in its field
  for (int i = 0; i < 4000; ++i) {
    std::vector<std::string> words;
    for (const Question& q : Questions) {
      const std::uint32_t largest = (std::uint32_t{1} << q.field.width) - 1;
      const std::uint32_t value = static_cast<std::uint32_t>(pick(2) == 0 ? pick(10) : rng()) & largest;
      words.push_back(std::string(q.name) + "=" + std::to_string(value));
    }
    // The near misses: each reads, or fails, as the general way has it.
    const std::size_t variant = pick(18);
    const std::size_t at = pick(static_cast<unsigned>(words.size()));
    const std::string name = words[at].substr(0, words[at].find('='));
    if (variant == 1)
      words[at] = name + "=" + std::to_string((std::uint64_t{1} << Questions[at].field.width) + pick(3));
    if (variant == 2) words[at] = name + "=0" + words[at].substr(name.size() + 1);  // a leading zero: still quick
    if (variant == 3) words[at] = name + "=";
    if (variant == 4) words[at] = name + "=+1";
    if (variant == 5) words[at] = name + "=99999999999";
    if (variant == 6) words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));  // a name left out
    if (variant == 7) std::swap(words[at], words[(at + 1) % words.size()]);          // another order
    if (variant == 8) words.push_back(words[at]);                                    // a name again
    if (variant == 9) words[at] = "x" + words[at];
    if (variant == 10) words[at] = name;
    // The bytes just below and above the digits, after a value and in place of its first digit.
    if (variant == 16) words[at] += pick(2) == 0 ? "/" : ":";
    if (variant == 17) words[at][name.size() + 1] = pick(2) == 0 ? '/' : ':';
    std::string line;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const bool odd = w == std::max<std::size_t>(at, 1);  // where variants 11 and 12 space oddly
      if (w != 0) line += variant == 11 && odd ? "  " : variant == 12 && odd ? "\t" : " ";
      line += words[w];
    }
    if (variant == 13) line = " " + line;
    if (variant == 14) line += " ";
    if (variant == 0 || variant == 2 || variant == 15) ++exact;
    input += line + (pick(5) == 0 ? "\r\n" : "\n");
  }
  // Read at once, most quick lines are found whole in the read; read in small pieces, none is, and
  // each comes through the line reader first. Either way the same lines count as quick.
  for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}})
    for (const Encoding encoding : {Encoding::Cp932, Encoding::Utf8}) {
      SCOPED_TRACE("reads of " + std::to_string(chunk) + (encoding == Encoding::Utf8 ? ", UTF-8" : ", code page 932"));
      const auto once = [&](bool quick, std::size_t& count) {
        StringSource source(input, chunk);
        StringSink out, err;
        EncodeOptions options{encoding, encoding};
        options.quickLines = quick;
        options.quickLineCount = &count;
        const int status = runEncode({}, source, out, err, options);
        return std::to_string(status) + "\n" + out.text + "--\n" + err.text;
      };
      std::size_t quick = 0, general = 0;
      const std::string expected = once(false, general);
      ASSERT_EQ(once(true, quick), expected);
      EXPECT_EQ(general, 0u);
      EXPECT_EQ(quick, exact) << "every line in the quick form, and no other, takes the quick way";
    }
}

TEST(EncodeSession, BothHelpsFitEightyColumnsAndNameTheSameOptions) { expectHelpFits(EncodeProgram); }

// Where two runs' results first part, with some bytes around, for a message that stays short.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at byte " + std::to_string(at) + ":\n[" + a.substr(from, 200) + "]\nagainst\n[" + b.substr(from, 200) + "]";
}

// Random inputs near the quick form, random reads and buffers: the quick way reads as the general way.
TEST(EncodeSession, RandomNearQuickInputsReadAsTheGeneralWay) {
  std::mt19937 rng(7);
  const auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const std::vector<std::string> ends = {"\n", "\n", "\n", "\r\n", "\r", ""};
  for (int round = 0; round < 10000; ++round) {
    std::string input = pick(20) == 0 ? "\xEF\xBB\xBF" : "";
    const unsigned lines = 1 + pick(6);
    for (unsigned l = 0; l < lines; ++l) {
      std::string line;
      for (std::size_t i = 0; i < std::size(Questions); ++i) {
        if (i != 0) line += pick(30) == 0 ? "  " : " ";
        line += std::string(Questions[i].name) + (pick(40) == 0 ? "" : "=");
        const std::uint32_t largest = (std::uint32_t{1} << Questions[i].field.width) - 1;
        std::string digits = std::string(pick(4) == 0 ? pick(12) : 0, '0');
        const unsigned kind = pick(4);
        digits += std::to_string(kind == 0 ? largest : kind == 1 ? largest + 1 : rng() % (largest + 2));
        line += digits;
      }
      for (unsigned m = pick(3); m > 0; --m) {
        const std::string odd = std::string("/:=0 \t\r\n") + '\0' + "\x80z";
        const char b = odd[pick(static_cast<unsigned>(odd.size()))];
        const std::size_t at = pick(static_cast<unsigned>(line.size() + 1));
        if (pick(2) == 0 && at < line.size())
          line[at] = b;
        else
          line.insert(at, 1, b);
      }
      input += line + (l + 1 == lines ? ends[pick(static_cast<unsigned>(ends.size()))] : ends[pick(4)]);
    }
    const std::size_t chunk = pick(3) == 0 ? 1 + pick(200) : 1 << 20;
    const std::size_t bufferSize = pick(2) == 0 ? 130 + pick(150) : 1 + pick(1200);
    // Now and then the output fails part way, through a buffer that fills after a line or two.
    const std::size_t failAfter = pick(3) == 0 ? pick(300) : std::string::npos;
    std::vector<char> outputBuffer(1 + pick(120));
    for (const Encoding encoding : {Encoding::Cp932, Encoding::Utf8}) {
      const auto run = [&](bool quick) {
        StringSource source(input, chunk);
        StringSink out(failAfter), err;
        EncodeOptions options{encoding, encoding};
        options.quickLines = quick;
        options.inputMayWait = round % 2 == 1;
        std::vector<char> buffer(bufferSize);
        options.inputBuffer = buffer;
        if (failAfter != std::string::npos) options.outputBuffer = outputBuffer;
        const int status = runEncode({}, source, out, err, options);
        return std::to_string(status) + "\n" + out.text + "--\n" + err.text;
      };
      const std::string quick = run(true), general = run(false);
      ASSERT_TRUE(quick == general) << "round " << round << " chunk " << chunk << " buffer " << bufferSize << "\n"
                                    << input << "\n"
                                    << firstDifference(quick, general);
    }
  }
}

}  // namespace
