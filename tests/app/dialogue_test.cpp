#include "dialogue.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "background_sink.h"
#include "cli/help_check.h"
#include "iconv_helper.h"
#include "io/memory_streams.h"
#include "mail_record.h"
#include "processors.h"

namespace {

// The dialogue's texts as the users know them, in UTF-8, kept apart from the program's own copy.
const std::string kBanner =
    "*************************************************\n"
    "*\t\t\t\t\t\t*\n"
    "*\tザルモリクトヴァンセルピオ\t\t*\n"
    "*\t\t\t\t\t\t*\n"
    "*************************************************\n\n";
const std::string kPurpose =
    "目的を入力してください\n0:私を助けて\n1:～を助けて\n2:～まで連れてって\n3:～が欲しい\n4:～を届けて\n";
const std::string kDungeon = "ダンジョン番号を入力して下さい\n";
const std::string kFloor = "階層を入力して下さい\n";
const std::string kRescue = "救助の文面を入力して下さい(0-255)\n";
const std::string kMailId = "メールの識別IDを入力して下さい(0-65535)\n";
const std::string kClient = "依頼主を入力して下さい\n";
const std::string kTarget = "対象ポケモンを入力して下さい\n";
const std::string kSearch = "捜索するアイテムを入力して下さい\n";
const std::string kRewardType =
    "お礼の種類入力して下さい(0:ポケ、1:ポケ他、2:アイテム、3:アイテム他、9:ともだちエリア等)\n";
const std::string kRewardItem = "お礼アイテムを入力して下さい(ポケの場合無効)\n";
const std::string kGoOn = "続ける？(0で終了)\n";
const std::string kEndedEarly = "mailcode: メールが完成する前に入力が終わりました\n";

// The messages about a bad answer on input line `line` to the question named `label`.
std::string notANumber(int line, const std::string& label, const std::string& shown) {
  return "mailcode: " + std::to_string(line) + "行目: " + label + ": 入力が数値ではありません:「" + shown + "」\n";
}
std::string outOfRange(int line, const std::string& label, const std::string& shown) {
  return "mailcode: " + std::to_string(line) + "行目: " + label + ": 入力が範囲外です(-2147483648～2147483647):「" +
         shown + "」\n";
}
// The warning about a value that its field (`bits` wide) cannot hold.
std::string notInField(int line, const std::string& label, long long value, int bits) {
  const long long most = (1LL << bits) - 1;
  return "mailcode: " + std::to_string(line) + "行目: " + label + ": " + std::to_string(value) + " は 0～" +
         std::to_string(most) + " に入らないため " + std::to_string(value & most) + " になります\n";
}

struct Outcome {
  int status;
  std::string out;  // converted to UTF-8 when the session wrote code page 932
  std::string err;
  std::string rawOut;
};

struct Shape {
  std::size_t inputBuffer = 0, outputBuffer = 0, chunk = 1 << 20;
  Encoding encoding = Encoding::Cp932;
  bool background = false;  // through the writer thread, in blocks of the output buffer's size
  bool codesOnly = false;
  bool batch = false;  // as from a regular file: no read waits, so whole mails may go at once
  DialogueOptions::WholeMailCounts* wholeMails = nullptr;  // counts the mails taken whole
};

Outcome run(const std::string& input, Shape shape = {}) {
  StringSource source(input, shape.chunk);
  StringSink out;
  StringSink err;
  std::vector<char> in(shape.inputBuffer), ob(shape.outputBuffer);
  BackgroundSink background(out, ob.size());
  DialogueOptions options;
  options.outputEncoding = options.errorEncoding = shape.encoding;
  options.inputBuffer = in;
  options.outputBuffer = ob;
  options.codesOnly = shape.codesOnly;
  options.inputMayWait = !shape.batch;
  options.wholeMailCounts = shape.wholeMails;
  const int status = runDialogue(source, shape.background ? static_cast<OutputSink&>(background) : out, err, options);
  if (shape.encoding == Encoding::Utf8) return {status, out.text, err.text, out.text};
  return {status, fromCp932(out.text), fromCp932(err.text), out.text};
}

// The code a fresh record gives for these field values, written directly into the record.
std::string codeFor(std::initializer_list<std::pair<Field, int>> fields) {
  MailRecord r;
  for (const auto& [f, v] : fields) r.setField(f, v);
  const CodeText& t = r.encode();
  return fromCp932(std::string(t.data(), CODE_TEXT_BYTES)) + "\n";
}

const std::string kFirstCode = "０＠Ｆ０け　０＃ほ♀７６！　＞０＊ＫＰ\n";
const std::string kNoTargetMail = kDungeon + kFloor + kRescue + kMailId + kClient + kRewardType + kRewardItem;

TEST(Dialogue, OneLineSessionWritesEveryTextInOrder) {
  const std::string expected = kBanner + kPurpose + kNoTargetMail + kFirstCode + kGoOn;
  const Outcome cp = run("0 5 3 10 1234 25 2 100 0");
  EXPECT_EQ(cp.status, 0);
  EXPECT_EQ(cp.out, expected);
  EXPECT_EQ(cp.rawOut, toCp932(expected)) << "code page 932 byte for byte";
  EXPECT_EQ(cp.err, "");

  Shape utf8;
  utf8.encoding = Encoding::Utf8;
  const Outcome u = run("0 5 3 10 1234 25 2 100 0", utf8);
  EXPECT_EQ(u.status, 0);
  EXPECT_EQ(u.rawOut, expected) << "UTF-8 byte for byte";
}

TEST(Dialogue, PurposeAsEnteredDecidesTheExtraQuestions) {
  struct Case {
    const char* answers;  // purpose, then five details, then the extra answers, then the reward
    std::string extra;    // questions between the client and the reward type
  };
  static const Case kCases[] = {
      {"0 1 1 1 1 1 2 1 0", ""},         {"1 1 1 1 1 1 2 1 0", ""},
      {"2 1 1 1 1 1 9 2 1 0", kTarget},  {"3 1 1 1 1 1 9 9 2 1 0", kTarget + kSearch},
      {"4 1 1 1 1 1 9 2 1 0", kSearch},  {"10 1 1 1 1 1 9 2 1 0", kSearch},  // stored as 2, yet greater than 2
      {"-1 1 1 1 1 1 2 1 0", ""},                                            // stored as 7, yet below 2
      {"11 1 1 1 1 1 9 2 1 0", kSearch},                                     // stored as 3, no target: 11 is not 3
  };
  for (const Case& c : kCases) {
    const Outcome r = run(c.answers);
    const std::string questions = kDungeon + kFloor + kRescue + kMailId + kClient + c.extra + kRewardType + kRewardItem;
    EXPECT_EQ(r.status, 0) << c.answers;
    ASSERT_EQ(r.out.substr(0, kBanner.size() + kPurpose.size() + questions.size()), kBanner + kPurpose + questions)
        << c.answers;
  }
}

TEST(Dialogue, SkippedQuestionsKeepEarlierPasses) {
  struct Case {
    const char* name;
    std::string input;  // two passes
    std::string secondCode;
  };
  static const Case kCases[] = {
      {"help someone after a target of 150: the client becomes 150",
       "2 12 7 255 65535 30 150 9 20 1   1 20 9 3 42 7 3 60 0",
       codeFor({{field::purpose, 1},
                {field::dungeon, 20},
                {field::floor, 9},
                {field::rescueText, 3},
                {field::mailId, 42},
                {field::client, 7},
                {field::target, 150},
                {field::rewardType, 3},
                {field::rewardItem, 60}})},
      {"help me after an item search: the item is back to 48", "3 1 1 1 1 5 6 77 2 9 1   0 1 1 1 1 5 2 9 0",
       codeFor({{field::dungeon, 1},
                {field::floor, 1},
                {field::rescueText, 1},
                {field::mailId, 1},
                {field::client, 5},
                {field::rewardType, 2},
                {field::rewardItem, 9}})},
      {"purpose -1 keeps the earlier search item", "4 1 1 1 1 5 77 2 9 5   -1 1 1 1 1 5 2 9 0",
       codeFor({{field::purpose, 7},
                {field::dungeon, 1},
                {field::floor, 1},
                {field::rescueText, 1},
                {field::mailId, 1},
                {field::client, 5},
                {field::searchItem, 77},
                {field::rewardType, 2},
                {field::rewardItem, 9}})},
      {"a money reward shows 48 whatever was entered", "0 1 1 1 1 5 2 9 1   0 1 1 1 1 5 0 200 0",
       codeFor({{field::dungeon, 1},
                {field::floor, 1},
                {field::rescueText, 1},
                {field::mailId, 1},
                {field::client, 5},
                {field::rewardType, 0},
                {field::rewardItem, 200}})},
  };
  for (const Case& c : kCases) {
    const Outcome r = run(c.input);
    EXPECT_EQ(r.status, 0) << c.name;
    const std::size_t lastCode = r.out.rfind(kGoOn, r.out.size() - kGoOn.size() - 1);
    ASSERT_NE(lastCode, std::string::npos) << c.name;
    const std::size_t codeStart = r.out.rfind(kRewardItem) + kRewardItem.size();
    EXPECT_EQ(r.out.substr(codeStart, r.out.size() - kGoOn.size() - codeStart), c.secondCode) << c.name;
  }
}

TEST(Dialogue, AnyNonZeroAnswerGoesOn) {
  const Outcome r = run("0 5 3 10 1234 25 2 100 5  0 5 3 10 1234 25 2 100 -3  0 5 3 10 1234 25 2 100 0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kPurpose + kNoTargetMail + kFirstCode + kGoOn + kPurpose + kNoTargetMail + kFirstCode +
                       kGoOn + kPurpose + kNoTargetMail + kFirstCode + kGoOn);
}

TEST(Dialogue, BadAnswersAreReportedAndAskedAgainKeepingTheMail) {
  struct Case {
    const char* name;
    std::string input;
    std::string out;  // after the banner
    std::string err;
  };
  const std::string rest = kNoTargetMail + kFirstCode + kGoOn;
  const std::string toMailId = kPurpose + kDungeon + kFloor + kRescue + kMailId;
  static const Case kCases[] = {
      {"bad purpose: the whole menu again", "help\n0 5 3 10 1234 25 2 100 0", kPurpose + kPurpose + rest,
       notANumber(1, "目的", "help")},
      {"bad floor: the rest of its line is dropped", "0 5 x 7 7\n3 10 1234 25 2 100 0",
       kPurpose + kDungeon + kFloor + kFloor + kRescue + kMailId + kClient + kRewardType + kRewardItem + kFirstCode +
           kGoOn,
       notANumber(1, "階層", "x 7 7")},
      {"number too large", "0 5 3 10 99999999999\n1234 25 2 100 0",
       toMailId + kMailId + kClient + kRewardType + kRewardItem + kFirstCode + kGoOn,
       outOfRange(1, "メールの識別ID", "99999999999")},
      {"a word only partly a number is bad as a whole", "0 5 3 10 1234 25 2 100abc\n100 0",
       kPurpose + kNoTargetMail + kRewardItem + kFirstCode + kGoOn, notANumber(1, "お礼アイテム", "100abc")},
      {"a typo for 10", "0 5 3\n1o\n10 1234 25 2 100 0",
       kPurpose + kDungeon + kFloor + kRescue + kRescue + kMailId + kClient + kRewardType + kRewardItem + kFirstCode +
           kGoOn,
       notANumber(2, "救助の文面", "1o")},
      {"CR line ends: only the bad answer's line goes", "0 5 x\r3 10 1234 25 2 100 0",
       kPurpose + kDungeon + kFloor + kFloor + kRescue + kMailId + kClient + kRewardType + kRewardItem + kFirstCode +
           kGoOn,
       notANumber(1, "階層", "x")},
      {"the go-on question", "0 5 3 10 1234 25 2 100 yes\n0", kPurpose + rest + kGoOn,
       notANumber(1, "続ける？", "yes")},
      {"a byte order mark after a rejected line is no mark",
       "help\n\xEF\xBB\xBF"
       "0 5 3 10 1234 25 2 100 0",
       kPurpose + kPurpose + kPurpose,
       notANumber(1, "目的", "help") + notANumber(2, "目的", "\\xEF\\xBB\\xBF0 5 3 10 1234 25 2 100 0")},
      {"escape sequence shown escaped", "0 5 3 10 1234 25 2 100\n\x1b]0;owned\x07\n0", kPurpose + rest + kGoOn,
       notANumber(2, "続ける？", "\\x1B]0;owned\\x07")},
      {"a typed backslash is doubled", "0 5 3 10 1234 25 2 100\n\\x1B\n0", kPurpose + rest + kGoOn,
       notANumber(2, "続ける？", "\\\\x1B")},
  };
  for (const Case& c : kCases) {
    const Outcome r = run(c.input);
    EXPECT_EQ(r.status, 1) << c.name << ": a rejected answer";
    EXPECT_EQ(r.out, kBanner + c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Passes each write on after a pause, as a slow disk does.
class DelayedSink final : public OutputSink {
 public:
  explicit DelayedSink(OutputSink& target) : target_(target) {}
  bool write(const char* data, std::size_t size) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return target_.write(data, size);
  }

 private:
  OutputSink& target_;
};

// Every message lands after the output that came before it, whether or not the dialogue hands its
// output on before reading: with a file's answers all read at once, a message must still wait for the
// questions already buffered.
TEST(Dialogue, MessagesFollowTheOutputBeforeThem) {
  const std::string input = "x\n0 5 3 10 1234 25 2 100 1\n4 1 99999999999\n";
  const std::string expected = kBanner + kPurpose + "[" + notANumber(1, "目的", "x") + "]" + kPurpose + kNoTargetMail +
                               kFirstCode + kGoOn + kPurpose + kDungeon + kFloor + "[" +
                               outOfRange(3, "階層", "99999999999") + "]" + kFloor + "[" + kEndedEarly + "]";
  for (bool mayWait : {true, false})
    for (bool background : {false, true})
      for (std::size_t block : {1, 2, 3, 5, 8, 13, 21, 34}) {
        // Buffers of a few bytes, so that most of the output goes to the writer thread in full blocks and
        // some message comes right where a block ends, and a thread that takes its time over each, so
        // that a message not waiting for it shows.
        SharedLog log;
        std::vector<char> in(64), ob(block);
        DelayedSink delayed(log.out);
        BackgroundSink backgroundOut(delayed, ob.size(), BackgroundSink::Thread::Always);
        StringSource source(input);
        DialogueOptions options;
        options.outputEncoding = options.errorEncoding = Encoding::Utf8;
        options.inputMayWait = mayWait;
        options.inputBuffer = in;
        options.outputBuffer = ob;
        EXPECT_EQ(runDialogue(source, background ? static_cast<OutputSink&>(backgroundOut) : log.out, log.err, options),
                  1);
        EXPECT_EQ(log.text, expected) << "input may wait: " << mayWait << ", writer thread: " << background
                                      << ", blocks of " << block;
        if (background) {
          EXPECT_GT(backgroundOut.blocksWritten(), 0u);
        }
      }
}

TEST(Dialogue, EndOfInput) {
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string out;  // after the banner
    std::string err;
  };
  const std::string firstPass = kPurpose + kNoTargetMail + kFirstCode + kGoOn;
  static const Case kCases[] = {
      {"no input at all", "", 0, kPurpose, ""},
      {"after a whole mail", "0 5 3 10 1234 25 2 100", 0, firstPass, ""},
      {"at the next mail's first question", "0 5 3 10 1234 25 2 100 1\n", 0, firstPass + kPurpose, ""},
      {"in the middle of a mail", "0 5 3", 1, kPurpose + kDungeon + kFloor + kRescue, kEndedEarly},
      {"before the reward item", "0 5 3 10 1234 25 2", 1, kPurpose + kNoTargetMail, kEndedEarly},
      {"after a bad first answer", "what", 1, kPurpose + kPurpose, notANumber(1, "目的", "what")},
      {"after a bad answer mid-mail", "0 5 3 -", 1, kPurpose + kDungeon + kFloor + kRescue + kRescue,
       notANumber(1, "救助の文面", "-") + kEndedEarly},
      {"a byte order mark first, as some editors save",
       "\xEF\xBB\xBF"
       "0 5 3 10 1234 25 2 100 0",
       0, firstPass, ""},
  };
  for (const Case& c : kCases) {
    const Outcome r = run(c.input);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, kBanner + c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Tag characters and a deprecated format character after a letter: on a UTF-8 terminal they would show
// the answer as a lone "a".
TEST(Dialogue, HiddenCharactersInAnAnswerAreShownEscaped) {
  Shape utf8;
  utf8.encoding = Encoding::Utf8;
  const Outcome r = run("a\xF3\xA0\x81\xA8\xF3\xA0\x81\xA9\xE2\x81\xAA 0 0 0 0 0 0 0 0\n", utf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notANumber(1, "目的", "a\\xF3\\xA0\\x81\\xA8\\xF3\\xA0\\x81\\xA9\\xE2\\x81\\xAA 0 0 0 0 0 0 0 0"));
}

// With only the codes asked for, standard output holds the codes and nothing else, one a line, while
// the messages, the warnings and the status are those of the whole dialogue, in every buffer shape.
TEST(Dialogue, CodesOnly) {
  struct Case {
    const char* name;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  const std::string secondCode = "０んけ０ケ　０た「＋きＬん　え０セんマ\n";
  const std::string batch = "0 5 3 10 1234 25 2 100 1\n2 12 7 255 65535 30 150 9 20 0\n";
  // Long enough for the reader to see many answers ahead, as it must to take a mail whole.
  std::string longBatch, longCodes;
  for (int i = 0; i < 30; ++i) {
    longBatch += "0 5 3 10 1234 25 2 100 1\n";
    longCodes += kFirstCode;
  }
  longBatch += batch.substr(batch.find('\n') + 1);
  longCodes += secondCode;
  static const Case kCases[] = {
      {"one mail", "0 5 3 10 1234 25 2 100 0", 0, kFirstCode, ""},
      {"a batch", batch, 0, kFirstCode + secondCode, ""},
      {"a long batch", longBatch, 0, longCodes, ""},
      {"a batch ending at the next mail", "0 5 3 10 1234 25 2 100 1\n", 0, kFirstCode, ""},
      {"no input", "", 0, "", ""},
      {"a bad answer", "help\n" + batch, 1, kFirstCode + secondCode, notANumber(1, "目的", "help")},
      {"a bad go-on answer", "0 5 3 10 1234 25 2 100 yes\n0", 1, kFirstCode, notANumber(1, "続ける？", "yes")},
      {"a value its field cannot hold", "0 5 3 256 1234 25 2 100 0", 0,
       codeFor({{field::dungeon, 5},
                {field::floor, 3},
                {field::mailId, 1234},
                {field::client, 25},
                {field::target, 25},
                {field::rewardType, 2},
                {field::rewardItem, 100}}),
       notInField(1, "救助の文面", 256, 8)},
      {"the input cut in a mail", batch.substr(0, 30), 1, kFirstCode, kEndedEarly},
  };
  DialogueOptions::WholeMailCounts wholeMails;
  Shape shapes[4];
  shapes[1].outputBuffer = 1;  // no question fits: each goes the long way
  shapes[2].encoding = Encoding::Utf8;
  shapes[3].batch = true;  // whole mails at once, their questions unwritten too
  shapes[3].wholeMails = &wholeMails;
  for (Shape& shape : shapes) {
    for (const Case& c : kCases) {
      const std::string name = std::string(c.name) + (shape.outputBuffer == 1 ? ", tiny buffer" : "") +
                               (shape.encoding == Encoding::Utf8 ? ", UTF-8" : "") + (shape.batch ? ", batch" : "");
      shape.codesOnly = true;
      const Outcome codes = run(c.input, shape);
      EXPECT_EQ(codes.status, c.status) << name;
      EXPECT_EQ(codes.out, c.out) << name;
      EXPECT_EQ(codes.err, c.err) << name;
      shape.codesOnly = false;
      const Outcome whole = run(c.input, shape);
      EXPECT_EQ(whole.status, codes.status) << name << ": as the whole dialogue";
      EXPECT_EQ(whole.err, codes.err) << name << ": as the whole dialogue";
    }
  }
  EXPECT_GT(wholeMails.afterPurpose, 0u) << "the batch shape never took the answers after a purpose at once";
  EXPECT_GT(wholeMails.fromGoOn, 0u) << "the batch shape never took a mail whole from the go-on question";
}

TEST(Dialogue, MessagesFollowTheErrorStreamsEncoding) {
  Shape utf8;
  utf8.encoding = Encoding::Utf8;
  const Outcome r = run("x\n", utf8);
  EXPECT_EQ(r.rawOut, kBanner + kPurpose + kPurpose);
  EXPECT_EQ(r.err, notANumber(1, "目的", "x"));
  const Outcome cp = run("x\n");
  EXPECT_EQ(toCp932(cp.err), toCp932(notANumber(1, "目的", "x")));
}

TEST(Dialogue, FailedWriteEndsTheRunWithAMessage) {
  StringSource source(
      "0 5 3 10 1234 25 2 100 1\n"
      "0 5 3 10 1234 25 2 100 0\n");
  StringSink out(100);
  StringSink err;
  std::vector<char> ob(64);
  DialogueOptions options;
  options.outputBuffer = ob;
  EXPECT_EQ(runDialogue(source, out, err, options), 1);
  EXPECT_EQ(fromCp932(err.text), "mailcode: 出力を書き込めませんでした: No space left on device\n");
  EXPECT_LT(source.consumed(), 30u) << "the run stops soon after the failure instead of answering every question";
}

// In a batch whose blocks a thread writes, a block that fails shows at a hand-off soon after: the rest
// of the input is not read in vain.
TEST(Dialogue, FailedBlockInABatchStopsTheReading) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "0 5 3 10 1234 25 2 100 1\n";
  input += "0 5 3 10 1234 25 2 100 0\n";
  for (bool codesOnly : {false, true}) {
    StringSource source(input, 1024);
    StringSink out(0);
    StringSink err;
    std::vector<char> in(1024), ob(4096);
    BackgroundSink background(out, ob.size(), BackgroundSink::Thread::Always);
    DialogueOptions options;
    options.inputBuffer = in;
    options.outputBuffer = ob;
    options.inputMayWait = false;
    options.codesOnly = codesOnly;
    EXPECT_EQ(runDialogue(source, background, err, options), 1);
    EXPECT_EQ(fromCp932(err.text), "mailcode: 出力を書き込めませんでした: No space left on device\n");
    EXPECT_LT(source.consumed(), 32u * 1024) << "of " << input.size() << " bytes, codes only: " << codesOnly;
    EXPECT_EQ(out.text, "");
  }
}

// A message that cannot be written fails the run, though every answer was taken: the status is all
// that can say so.
TEST(Dialogue, LostMessageFailsTheRun) {
  for (bool batch : {false, true}) {
    StringSource source("0 5 3 256 1234 25 2 100 0\n");
    StringSink out;
    StringSink err(0);
    DialogueOptions options;
    options.inputMayWait = !batch;
    EXPECT_EQ(runDialogue(source, out, err, options), 1) << "batch: " << batch;
    EXPECT_EQ(err.writes(), 1u);
    EXPECT_NE(out.text, "");
  }
}

// Hands out one line a read, and records at every read whether the last question had reached the sink.
class InteractiveSource final : public InputSource {
 public:
  InteractiveSource(std::vector<std::string> lines, const StringSink& out) : lines_(std::move(lines)), out_(out) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    const std::string& t = out_.text;
    seenBeforeRead.push_back(
        t.size() >= 2 && t.compare(t.size() - 1, 1, "\n") == 0 ? t.substr(t.rfind('\n', t.size() - 2) + 1) : t);
    if (next_ == lines_.size()) return 0;
    const std::string& line = lines_[next_++];
    EXPECT_LE(line.size(), size);
    line.copy(buffer, size);
    return static_cast<std::ptrdiff_t>(line.size());
  }
  std::vector<std::string> seenBeforeRead;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  const StringSink& out_;
};

TEST(Dialogue, EveryQuestionIsOutBeforeTheDialogueWaits) {
  StringSink out;
  StringSink err;
  InteractiveSource source({"0\n", "5\n", "3\n", "10\n", "1234\n", "25\n", "2\n", "100\n", "0\n"}, out);
  EXPECT_EQ(runDialogue(source, out, err), 0);
  const std::vector<std::string> lastLines = {"4:～を届けて\n", kDungeon,    kFloor,      kRescue, kMailId,
                                              kClient,          kRewardType, kRewardItem, kGoOn};
  ASSERT_EQ(source.seenBeforeRead.size(), lastLines.size());
  for (std::size_t i = 0; i < lastLines.size(); ++i)
    EXPECT_EQ(fromCp932(source.seenBeforeRead[i]), lastLines[i]) << "read " << i;
}

// A peer that sends many mails' answers at once, and more only once the purpose has been asked again:
// the mails in the bytes already read are taken whole, but every question they answer is out before the
// next read, which waits for the peer.
TEST(Dialogue, WholeMailsFromAnswersHeldNeverReadBeforeTheirQuestions) {
  const std::string mail = "2 12 7 255 65535 30 150 9 20 1\n";
  std::string many;
  for (int i = 0; i < 40; ++i) many += mail;
  StringSink out;
  StringSink err;
  InteractiveSource source({mail + mail + mail, many, mail}, out);
  DialogueOptions::WholeMailCounts wholeMails;
  DialogueOptions options;  // the input may wait
  options.wholeMailCounts = &wholeMails;
  EXPECT_EQ(runDialogue(source, out, err, options), 0);
  ASSERT_EQ(source.seenBeforeRead.size(), 4u);
  for (std::size_t i = 0; i < source.seenBeforeRead.size(); ++i)
    EXPECT_EQ(fromCp932(source.seenBeforeRead[i]), "4:～を届けて\n") << "read " << i;
  std::string expected = kBanner + kPurpose;
  for (int i = 0; i < 44; ++i)
    expected += kDungeon + kFloor + kRescue + kMailId + kClient + kTarget + kRewardType + kRewardItem +
                "０んけ０ケ　０た「＋きＬん　え０セんマ\n" + kGoOn + kPurpose;
  EXPECT_EQ(fromCp932(out.text), expected);
  EXPECT_EQ(err.text, "");
  EXPECT_GT(wholeMails.afterPurpose, 0u) << "no mail's answers after its purpose were taken at once";
  EXPECT_GT(wholeMails.fromGoOn, 30u) << "too few mails were taken whole from the question whether to go on";
}

// A bad answer is settled by the bytes already there: a lone lead byte of a longer character before the
// line feed is reported, and its question asked again, before the dialogue waits for another line.
TEST(Dialogue, BadAnswerIsReportedBeforeTheDialogueWaits) {
  const std::vector<std::string> lines = {"\xEF\n", "\xE3\n", "\x81\n", "\x82\n", "\xEF\xBC\n", "\xE3\x80\n"};
  StringSink out;
  StringSink err;
  struct Source final : InputSource {
    Source(const std::vector<std::string>& l, const StringSink& e) : lines(l), err(e) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override {
      errorsBeforeRead.push_back(static_cast<std::size_t>(std::count(err.text.begin(), err.text.end(), '\n')));
      if (next == lines.size()) return 0;
      const std::string& line = lines[next++];
      line.copy(buffer, size);
      return static_cast<std::ptrdiff_t>(line.size());
    }
    const std::vector<std::string>& lines;
    const StringSink& err;
    std::size_t next = 0;
    std::vector<std::size_t> errorsBeforeRead;
  } source(lines, err);
  EXPECT_EQ(runDialogue(source, out, err), 1);
  ASSERT_EQ(source.errorsBeforeRead.size(), lines.size() + 1);
  for (std::size_t i = 0; i < source.errorsBeforeRead.size(); ++i)
    EXPECT_EQ(source.errorsBeforeRead[i], i) << "read " << i;
  EXPECT_EQ(fromCp932(out.text), kBanner + kPurpose + kPurpose + kPurpose + kPurpose + kPurpose + kPurpose + kPurpose);
}

// A plain model of the dialogue for random sessions: the texts it must write and the record it keeps.
struct SessionModel {
  std::string input;
  std::string out = kBanner;
  std::string err;
  MailRecord record;
  int line = 1;

  void answer(std::int32_t v) {
    input += std::to_string(v) + (v % 3 ? " " : "\n");
    if (v % 3 == 0) ++line;
  }
  void ask(const std::string& question, const std::string& label, Field f, std::int32_t v) {
    out += question;
    if (v < 0 || v >= (1LL << f.width)) err += notInField(line, label, v, f.width);
    answer(v);
    record.setField(f, v);
  }
};

TEST(Dialogue, RandomSessionsMatchAModelInEveryBufferShape) {
  std::mt19937 rng(42);
  const auto number = [&]() -> std::int32_t {
    switch (rng() % 4) {
      case 0:
        return static_cast<std::int32_t>(rng() % 10);
      case 1:
        return static_cast<std::int32_t>(rng() % 1000);
      case 2:
        return static_cast<std::int32_t>(rng() % 200000) - 100000;
      default:
        return static_cast<std::int32_t>(rng());
    }
  };
  for (int session = 0; session < 20; ++session) {
    SessionModel m;
    const int passes = 1 + static_cast<int>(rng() % 60);
    for (int pass = 0; pass < passes; ++pass) {
      const std::int32_t purpose = rng() % 5 ? static_cast<std::int32_t>(rng() % 5) : number();
      m.ask(kPurpose, "目的", field::purpose, purpose);
      m.record.setField(field::zero15, 0);
      m.ask(kDungeon, "ダンジョン番号", field::dungeon, number());
      m.ask(kFloor, "階層", field::floor, number());
      m.ask(kRescue, "救助の文面", field::rescueText, number());
      m.ask(kMailId, "メールの識別ID", field::mailId, number());
      m.ask(kClient, "依頼主", field::client, number());
      if (purpose == 2 || purpose == 3) m.ask(kTarget, "対象ポケモン", field::target, number());
      if (purpose > 2) m.ask(kSearch, "捜索するアイテム", field::searchItem, number());
      m.ask(kRewardType, "お礼の種類", field::rewardType, number());
      m.ask(kRewardItem, "お礼アイテム", field::rewardItem, number());
      const CodeText& code = m.record.encode();
      m.out += fromCp932(std::string(code.data(), CODE_TEXT_BYTES)) + "\n" + kGoOn;
      m.answer(pass + 1 == passes ? 0 : (number() | 1));
    }
    static const Shape kShapes[] = {{},
                                    {3, 1, 1},
                                    {3, 7, 5},
                                    {16, 1, 1000},
                                    {16, 4096, 1000, Encoding::Cp932, true},
                                    {3, 2, 1, Encoding::Cp932, true},
                                    {16, 15, 1000, Encoding::Cp932, true}};
    for (const Shape& s : kShapes) {
      const Outcome r = run(m.input, s);
      ASSERT_EQ(r.status, 0) << "session " << session;
      ASSERT_EQ(r.out, m.out) << "session " << session << ", buffers " << s.inputBuffer << "/" << s.outputBuffer
                              << (s.background ? ", writer thread" : "");
      ASSERT_EQ(r.err, m.err) << "session " << session;
    }
  }
}

TEST(Dialogue, BatchOutputGoesOutInLargeBlocks) {
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "3 1 2 3 4 5 6 7 8 9 1\n";
  input += "0 1 1 1 1 1 0 0 0\n";
  StringSource source(input);
  StringSink out;
  StringSink err;
  EXPECT_EQ(runDialogue(source, out, err), 0);
  // About 700 KB of text: a handful of buffer-sized writes, not one a text.
  EXPECT_LT(out.writes(), out.text.size() / 32768 + source.reads() + 2);
}

// Input that no read can wait on (a regular file) needs no flush before each read: the output then
// goes out in whole buffers only, and is the same as when every read flushes.
TEST(Dialogue, InputThatNeverWaitsGetsOnlyWholeBuffers) {
  std::string input;
  for (int i = 0; i < 300; ++i) input += "3 1 2 3 4 5 6 7 8 9 1\n";
  input += "0 1 1 1 1 1 0 0 x\n0\n";  // a bad answer is still reported after the output before it
  std::vector<std::size_t> writes;
  struct Sink final : OutputSink {
    explicit Sink(std::vector<std::size_t>& w) : sizes(w) {}
    bool write(const char* data, std::size_t size) override {
      sizes.push_back(size);
      text.append(data, size);
      return true;
    }
    std::vector<std::size_t>& sizes;
    std::string text;
  } out(writes);
  StringSink err;
  StringSource source(input, 100);
  std::vector<char> in(64), ob(1000);
  DialogueOptions options;
  options.inputBuffer = in;
  options.outputBuffer = ob;
  options.inputMayWait = false;
  ASSERT_EQ(runDialogue(source, out, err, options), 1);

  const Outcome flushing = run(input, {64, 1000, 100});
  EXPECT_EQ(out.text, flushing.rawOut);
  EXPECT_EQ(fromCp932(err.text), flushing.err);
  EXPECT_EQ(flushing.err, notANumber(301, "続ける？", "x"));
  EXPECT_GT(source.reads(), 100u);
  ASSERT_GT(writes.size(), 100u);
  // Whole buffers, but for the flush before the message and the last write.
  EXPECT_EQ(std::count(writes.begin(), writes.end(), ob.size()), static_cast<std::ptrdiff_t>(writes.size()) - 2);
}

// Answers for `mails` random mails as a batch file may hold them: mostly plain numbers that fit, some
// that do not fit their fields, bad words, full-width digits, signs, line ends of each kind; sometimes
// the input stops in the middle of a mail.
std::string randomBatch(std::mt19937& rng, int mails) {
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Answers that are numbers but not plain, or plain but too large or negative for many fields.
  static const char* const kOdd[] = {"+5", "-3", "\xef\xbc\x93", "\x82\x52", "1\x81\x40", "300", "70000", "-0"};
  // Bad answers, each followed by an answer typed again, as its question is asked again.
  static const char* const kBad[] = {"x", "12x", "-", "99999999999", "4294967295", "2147483648", "\xa0", "3-"};
  static const char* const kSpaces[] = {" ", "\n", "\n", "\r\n", "\r", "\t", "   \n  ", "\x81\x40"};
  std::string s;
  const auto put = [&](const std::string& word) {
    s += word;
    s += kSpaces[pick(100) < 90 ? pick(2) : pick(static_cast<int>(std::size(kSpaces)))];
  };
  for (int m = 0; m < mails; ++m) {
    const int purpose = pick(100) < 90 ? pick(5) : pick(12) - 1;
    put(std::to_string(purpose));
    // The widths of the fields after the purpose, dungeon to reward item, as this purpose asks them.
    std::vector<int> widths = {7, 7, 8, 16, 9};
    if (purpose == 2 || purpose == 3) widths.push_back(9);
    if (purpose > 2) widths.push_back(8);
    widths.insert(widths.end(), {4, 8});
    for (const int width : widths) {
      const int p = pick(100);
      if (p < 2) put(kOdd[pick(8)]);
      if (p >= 2 && p < 4) put(kBad[pick(8)]);
      if (p >= 2) put(std::to_string(pick(1 << width)));
    }
    if (pick(100) < 3) return s;  // the input ends inside the mail
    put(m + 1 < mails ? "1" : "0");
  }
  return s;
}

TEST(Dialogue, WholeMailsGiveTheSameBytesAsOneQuestionAtATime) {
  // A mail whose answers are all plain gets the questions after its purpose in one copy; anything else
  // goes the general way from where it is. Both ways must write the same bytes and messages, and end
  // with the same status.
  struct Way {
    const char* name;
    std::size_t inputBuffer, outputBuffer, chunk;
    Encoding encoding;
    bool codesOnly = false;
    bool writerThread = false;  // full blocks written by a thread of their own
  };
  static const Way kWays[] = {
      {"default buffers", 0, 0, 1 << 20, Encoding::Cp932},
      {"UTF-8", 0, 0, 1 << 20, Encoding::Utf8},
      {"small reads", 0, 0, 7, Encoding::Cp932},
      {"only the codes", 0, 0, 1 << 20, Encoding::Utf8, true},
      {"an input buffer too small for the quick reads", 64, 0, 1 << 20, Encoding::Cp932},
      {"an input buffer just large enough", 80, 300, 1 << 20, Encoding::Utf8},
      {"a small output buffer", 200, 50, 13, Encoding::Cp932},
      {"an output buffer smaller than a code", 200, 20, 1 << 20, Encoding::Utf8, true},
      {"a writer thread", 200, 512, 1 << 20, Encoding::Cp932, false, true},
      {"a writer thread, only the codes", 200, 100, 1 << 20, Encoding::Utf8, true, true},
  };
  std::mt19937 rng(7);
  std::size_t mails = 0, threadBlocks = 0;
  DialogueOptions::WholeMailCounts whole;
  for (int batch = 0; batch < 1000; ++batch) {
    const int count = 1 + static_cast<int>(rng() % 12);
    const std::string input = randomBatch(rng, count);
    mails += static_cast<std::size_t>(count);
    for (const Way& w : kWays) {
      const auto once = [&](bool wholeMails, DialogueOptions::WholeMailCounts* counted) {
        StringSource source(input, w.chunk);
        StringSink out, err;
        std::vector<char> in(w.inputBuffer), ob(w.outputBuffer);
        DialogueOptions options;
        options.outputEncoding = options.errorEncoding = w.encoding;
        options.inputBuffer = in;
        options.outputBuffer = ob;
        options.codesOnly = w.codesOnly;
        options.inputMayWait = false;
        options.wholeMails = wholeMails;
        options.wholeMailCounts = counted;
        int status = 0;
        if (w.writerThread) {
          BackgroundSink thread(out, ob.size());
          status = runDialogue(source, thread, err, options);
          threadBlocks += thread.blocksWritten();
        } else {
          status = runDialogue(source, out, err, options);
        }
        return std::to_string(status) + "\n" + out.text + "\n--\n" + err.text;
      };
      DialogueOptions::WholeMailCounts counted, none;
      const std::string general = once(false, &none);
      ASSERT_EQ(once(true, &counted), general) << w.name << ", input \"" << input << "\"";
      EXPECT_EQ(none.afterPurpose + none.fromGoOn, 0u) << w.name;
      if (w.inputBuffer == 0) {
        whole.afterPurpose += counted.afterPurpose;
        whole.fromGoOn += counted.fromGoOn;
      }
    }
  }
  // Many mails are plain throughout, before a bad answer or a cut-off input: in the four ways with
  // default buffers, the whole-mail ways must have taken more than a third of them, and most of those
  // from the question whether to go on, as every mail but a batch's first may be.
  EXPECT_GT(whole.afterPurpose + whole.fromGoOn, 4 * mails / 3) << "of " << mails << " mails in each of the ways";
  EXPECT_GT(whole.fromGoOn, whole.afterPurpose) << "of " << mails << " mails in each of the ways";
  // The ways through a writer thread had their blocks written by it, but where held to one processor.
  if (moreThanOneProcessor())
    EXPECT_GT(threadBlocks, 0u) << "of " << mails << " mails in each of the ways";
  else
    EXPECT_EQ(threadBlocks, 0u) << "held to one processor: no thread";
}

TEST(Dialogue, WholeMailsAfterWindowsOfFewAnswers) {
  // Answers far apart, one a window, read ahead in one go until the next mail's are there, and then a
  // window of one-digit answers: the answers read ahead must still fit where they are kept, however many
  // were taken before. Every code must come out as when the questions are asked one at a time.
  struct Case {
    const char* name;
    int mailsBefore;  // mails of one-digit answers, one space apart
    int farApart;     // answers after them that each end a window of their own
  };
  static const Case kCases[] = {
      {"a few far apart", 10, 9},
      {"a mail's worth far apart", 9, 18},
      {"several mails far apart", 7, 36},
  };
  const std::string mail = "0 0 0 0 0 0 0 0 1 ";
  for (const Case& c : kCases) {
    std::string input;
    for (int m = 0; m < c.mailsBefore; ++m) input += mail;
    int mails = c.mailsBefore;
    for (int i = 0; i < c.farApart; ++i) {
      input += mail.substr(2 * static_cast<std::size_t>(i % 9), 1) + std::string(63, ' ');
      if (i % 9 == 8) ++mails;
    }
    for (int i = c.farApart % 9; i < 9; ++i) input += mail.substr(2 * static_cast<std::size_t>(i), 2);
    ++mails;
    for (; mails < 30; ++mails) input += mail;
    input += "0 0 0 0 0 0 0 0 0\n";
    Shape batch;
    batch.batch = true;
    batch.codesOnly = true;
    Shape oneAtATime;
    oneAtATime.codesOnly = true;
    const Outcome whole = run(input, batch), general = run(input, oneAtATime);
    EXPECT_EQ(general.status, 0) << c.name;
    EXPECT_EQ(std::count(general.out.begin(), general.out.end(), '\n'), 31) << c.name;
    EXPECT_EQ(whole.status, general.status) << c.name;
    EXPECT_EQ(whole.out, general.out) << c.name;
  }
}

TEST(Dialogue, BothHelpsFitEightyColumnsAndNameTheSameOptions) { expectHelpFits(MailcodeProgram); }

}  // namespace
