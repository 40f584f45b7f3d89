#include "dialogue.h"

#include <array>
#include <cstdint>
#include <optional>

#include "buffered_writer.h"
#include "mail_record.h"
#include "number_reader.h"
#include "safe_text.h"

namespace {

constexpr std::size_t DEFAULT_INPUT_BUFFER = 64 * 1024;
// Writing a file costs the kernel less per byte in bigger blocks: against 64 KiB, a quarter of a
// megabyte cut a batch run's time by a sixth. (The program's main passes a larger buffer of its own,
// which pays once each write's blocks are reserved first.)
constexpr std::size_t DEFAULT_OUTPUT_BUFFER = 256 * 1024;

// Hands buffered output on before every read, since a read may wait for the user, who must first see
// the question; the reader only reads once its buffer has run dry.
class FlushingSource final : public InputSource {
 public:
  FlushingSource(InputSource& source, BufferedWriter& output) : source_(source), output_(output) {}
  ssize_t read(char* buffer, std::size_t size) override {
    output_.flush();
    return source_.read(buffer, size);
  }

 private:
  InputSource& source_;
  BufferedWriter& output_;
};

// Texts joined at compile time, so that a question (or a run of them) goes out in one copy. Each of
// `Parts` is an array of texts. The bytes are padded with zeros to whole blocks of
// BufferedWriter::BLOCK, so that appendBlocks() can copy them.
template <Encoding E, const auto&... Parts>
inline constexpr std::size_t JoinedSize = [] {
  std::size_t n = 0;
  for (std::span<const Text> part : {std::span<const Text>(Parts)...})
    for (const Text& t : part) n += t.in(E).size();
  return n;
}();
template <Encoding E, const auto&... Parts>
constexpr auto joinTexts() {
  constexpr std::size_t BLOCK = BufferedWriter::BLOCK;
  std::array<char, (JoinedSize<E, Parts...> + BLOCK - 1) / BLOCK * BLOCK> bytes{};
  std::size_t i = 0;
  for (std::span<const Text> part : {std::span<const Text>(Parts)...})
    for (const Text& t : part)
      for (char c : t.in(E)) bytes[i++] = c;
  return bytes;
}
template <Encoding E, const auto&... Parts>
inline constexpr auto JoinedBytes = joinTexts<E, Parts...>();
template <const auto&... Parts>
inline constexpr Text joined{
    {JoinedBytes<Encoding::Cp932, Parts...>.data(), JoinedSize<Encoding::Cp932, Parts...>},
    {JoinedBytes<Encoding::Utf8, Parts...>.data(), JoinedSize<Encoding::Utf8, Parts...>}};

// The questions of a whole pass, from the purpose to the reward item, for each pair of the two
// questions that the purpose brings or not.
template <bool Target, bool Search>
constexpr const Text& passQuestions() {
  using namespace texts;
  if constexpr (Target && Search)
    return joined<purpose, dungeon, floor, rescueText, mailId, client, target, searchItem, rewardType, rewardItem>;
  else if constexpr (Target)
    return joined<purpose, dungeon, floor, rescueText, mailId, client, target, rewardType, rewardItem>;
  else if constexpr (Search)
    return joined<purpose, dungeon, floor, rescueText, mailId, client, searchItem, rewardType, rewardItem>;
  else
    return joined<purpose, dungeon, floor, rescueText, mailId, client, rewardType, rewardItem>;
}
inline constexpr Text lineFeedArray[] = {texts::lineFeed};
// The end of a pass after its code: the line feed and the question whether to go on.
inline constexpr const Text& passEnd = joined<lineFeedArray, texts::goOn>;

class Session {
 public:
  Session(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options,
          std::span<char> inputBuffer, std::span<char> outputBuffer)
      : out_(output, outputBuffer),
        flushing_(input, out_),
        reader_(options.inputMayWait ? static_cast<InputSource&>(flushing_) : input, inputBuffer),
        errors_(errors),
        outEncoding_(options.outputEncoding),
        errEncoding_(options.errorEncoding) {}

  int run() { return outEncoding_ == Encoding::Utf8 ? run<Encoding::Utf8>() : run<Encoding::Cp932>(); }

 private:
  enum class Outcome { Answered, InputEnded, OutputFailed };

  // The dialogue with its texts in encoding E, so that every text it writes is a constant.
  template <Encoding E>
  int run();

  // A whole pass at once, when the input buffer already holds all its answers in the common form and
  // the output buffer has room for all its texts. Nothing in between could wait, so the texts, the
  // fields and the code are the same as from asking question by question; only the copies are fewer.
  // False, with nothing read or written, otherwise.
  template <Encoding E>
  bool quickPass(std::int32_t& goOn);
  // The purpose, five details, the reward type and item, and whether to go on.
  static constexpr std::size_t ANSWERS_AT_LEAST = 9;
  template <bool Target, bool Search, Encoding E>
  bool quickPassRest(std::array<std::int32_t, ANSWERS_AT_LEAST + 2>& answers, std::int32_t& goOn);

  // Asks question Q of a mail already begun and stores the answer into field F; false when the mail
  // cannot be completed, with the reason in `outcome`. The field is a constant, so its store folds
  // into a few instructions.
  template <const Text& Q, Field F, Encoding E>
  bool step(Outcome& outcome);

  // Writes question Q and reads its answer into `answer`, asking again after every bad answer. The
  // common case, a question that fits the output buffer and a plain answer, is a fixed copy and the
  // reader's quick path, all inline; everything else goes the general way.
  template <const Text& Q, Encoding E>
  Outcome ask(std::int32_t& answer);
  Outcome ask(const Text& question, std::int32_t& answer);
  // After a read that found no number: false if the input has ended, else drops the rest of the line
  // and reports the bad answer, so that the question can be asked again.
  bool dropBadAnswer(NumberReader::Status status);

  template <Encoding E>
  void writeCode(const CodeText& code);
  void report(const Text& message);
  void reportBadAnswer(NumberReader::Status status);
  int finish(int status);

  BufferedWriter out_;
  FlushingSource flushing_;
  NumberReader reader_;
  OutputSink& errors_;
  Encoding outEncoding_;
  Encoding errEncoding_;
  MailRecord record_;  // one record for the whole run: a skipped question keeps the earlier answer
};

template <Encoding E>
int Session::run() {
  out_.write(joined<texts::banner>.in(E));

  Outcome outcome = Outcome::Answered;
  const auto midMail = [&] {
    if (outcome == Outcome::InputEnded) report(texts::inputEndedEarly);
    return finish(1);
  };

  for (;;) {
    std::int32_t goOn = 0;
    if (quickPass<E>(goOn)) {
      if (goOn == 0) return finish(0);
      continue;
    }

    std::int32_t purposeAnswer = 0;
    outcome = ask<joined<texts::purpose>, E>(purposeAnswer);
    if (outcome == Outcome::InputEnded) return finish(0);
    if (outcome == Outcome::OutputFailed) return finish(1);
    record_.setField(field::purpose, purposeAnswer);
    record_.setField(field::zero15, 0);

    if (!step<joined<texts::dungeon>, field::dungeon, E>(outcome)) return midMail();
    if (!step<joined<texts::floor>, field::floor, E>(outcome)) return midMail();
    if (!step<joined<texts::rescueText>, field::rescueText, E>(outcome)) return midMail();
    if (!step<joined<texts::mailId>, field::mailId, E>(outcome)) return midMail();
    if (!step<joined<texts::client>, field::client, E>(outcome)) return midMail();
    // The purpose as entered decides, not its three stored bits: 10 is stored as 2 yet asks for an item.
    if (purposeAnswer == 2 || purposeAnswer == 3)
      if (!step<joined<texts::target>, field::target, E>(outcome)) return midMail();
    if (purposeAnswer > 2)
      if (!step<joined<texts::searchItem>, field::searchItem, E>(outcome)) return midMail();
    if (!step<joined<texts::rewardType>, field::rewardType, E>(outcome)) return midMail();
    if (!step<joined<texts::rewardItem>, field::rewardItem, E>(outcome)) return midMail();

    writeCode<E>(record_.encode());
    out_.write(texts::lineFeed.in(E));

    outcome = ask<joined<texts::goOn>, E>(goOn);
    if (outcome == Outcome::InputEnded) return finish(0);
    if (outcome == Outcome::OutputFailed) return finish(1);
    if (goOn == 0) return finish(0);
  }
}

template <Encoding E>
bool Session::quickPass(std::int32_t& goOn) {
  constexpr std::size_t CODE_BYTES = E == Encoding::Utf8 ? CODE_TEXT_BYTES / 2 * UTF8_CHAR_BYTES : CODE_TEXT_BYTES;
  constexpr std::size_t MOST_BYTES = passQuestions<true, true>().in(E).size() + CODE_BYTES + passEnd.in(E).size();
  if (out_.room() < MOST_BYTES + BufferedWriter::BLOCK - 1) return false;
  // Every pass has at least these answers; the purpose, the first of them, tells how many more.
  std::array<std::int32_t, ANSWERS_AT_LEAST + 2> a;
  const std::size_t start = reader_.position();
  if (!reader_.takeBuffered(a.data(), ANSWERS_AT_LEAST)) return false;
  // The same tests of the purpose as entered as when asking one question at a time.
  const std::int32_t purposeAnswer = a[0];
  const bool done = purposeAnswer == 2   ? quickPassRest<true, false, E>(a, goOn)
                    : purposeAnswer == 3 ? quickPassRest<true, true, E>(a, goOn)
                    : purposeAnswer > 2  ? quickPassRest<false, true, E>(a, goOn)
                                         : quickPassRest<false, false, E>(a, goOn);
  if (!done) reader_.rewind(start);
  return done;
}

template <bool Target, bool Search, Encoding E>
bool Session::quickPassRest(std::array<std::int32_t, ANSWERS_AT_LEAST + 2>& a, std::int32_t& goOn) {
  constexpr std::size_t EXTRA = std::size_t{Target} + std::size_t{Search};
  if constexpr (EXTRA > 0)
    if (!reader_.takeBuffered(a.data() + ANSWERS_AT_LEAST, EXTRA)) return false;
  std::size_t i = 0;
  record_.setField(field::purpose, a[i++]);
  record_.setField(field::zero15, 0);
  record_.setField(field::dungeon, a[i++]);
  record_.setField(field::floor, a[i++]);
  record_.setField(field::rescueText, a[i++]);
  record_.setField(field::mailId, a[i++]);
  record_.setField(field::client, a[i++]);
  if constexpr (Target) record_.setField(field::target, a[i++]);
  if constexpr (Search) record_.setField(field::searchItem, a[i++]);
  record_.setField(field::rewardType, a[i++]);
  record_.setField(field::rewardItem, a[i++]);
  goOn = a[i];
  // All three fit: quickPass saw room for the longest pass and the padding of its questions.
  constexpr std::string_view QUESTIONS = passQuestions<Target, Search>().in(E);
  out_.appendBlocks<QUESTIONS.size()>(QUESTIONS.data());
  writeCode<E>(record_.encode());
  out_.tryWrite(passEnd.in(E));
  return true;
}

template <const Text& Q, Field F, Encoding E>
bool Session::step(Outcome& outcome) {
  std::int32_t answer = 0;
  outcome = ask<Q, E>(answer);
  if (outcome != Outcome::Answered) return false;
  record_.setField(F, answer);
  return true;
}

template <const Text& Q, Encoding E>
Session::Outcome Session::ask(std::int32_t& answer) {
  if (!out_.tryWrite(Q.in(E))) return ask(Q, answer);
  const NumberReader::Result r = reader_.next();
  if (r.status != NumberReader::Status::Number)
    return dropBadAnswer(r.status) ? ask(Q, answer) : Outcome::InputEnded;
  answer = r.value;
  return Outcome::Answered;
}

Session::Outcome Session::ask(const Text& question, std::int32_t& answer) {
  for (;;) {
    out_.write(question.in(outEncoding_));
    if (out_.failed()) return Outcome::OutputFailed;
    const NumberReader::Result r = reader_.next();
    if (r.status == NumberReader::Status::Number) {
      answer = r.value;
      return Outcome::Answered;
    }
    if (!dropBadAnswer(r.status)) return Outcome::InputEnded;
  }
}

bool Session::dropBadAnswer(NumberReader::Status status) {
  if (status == NumberReader::Status::End) return false;
  reader_.discardLine();
  reportBadAnswer(status);
  return true;
}

template <Encoding E>
void Session::writeCode(const CodeText& code) {
  if constexpr (E == Encoding::Cp932) {
    out_.write({code.data(), CODE_TEXT_BYTES});
  } else {
    std::array<char, CODE_TEXT_BYTES / 2 * UTF8_CHAR_BYTES> utf8;
    char* p = utf8.data();
    for (std::size_t i = 0; i < CODE_TEXT_BYTES; i += 2) {
      const int v = codeValueOf(static_cast<unsigned char>(code[i]), static_cast<unsigned char>(code[i + 1]));
      const std::string_view c = v < 0 ? CodeSeparatorUtf8 : CodeAlphabetUtf8.substr(v * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES);
      p = std::copy(c.begin(), c.end(), p);
    }
    out_.write({utf8.data(), utf8.size()});
  }
}

// Messages go out at once, after what standard output holds, so that a terminal shows both in order.
void Session::report(const Text& message) {
  out_.flush();
  const std::string_view m = message.in(errEncoding_);
  errors_.write(m.data(), m.size());
}

void Session::reportBadAnswer(NumberReader::Status status) {
  const Text& head = status == NumberReader::Status::OutOfRange ? texts::outOfRange : texts::notANumber;
  const Text& tail = texts::quoteEnd;
  SafeText shown(reader_.snippet());
  // The longest message head, the escaped answer and the closing quote, in one write.
  std::array<char, 80 + SafeText::CAPACITY> line;
  static_assert(texts::outOfRange.utf8.size() + texts::quoteEnd.utf8.size() <= 80);
  std::size_t n = 0;
  for (std::string_view part : {head.in(errEncoding_), shown.view(), tail.in(errEncoding_)})
    for (char c : part) line[n++] = c;
  out_.flush();
  errors_.write(line.data(), n);
}

int Session::finish(int status) {
  if (!out_.flush()) {
    const std::string_view m = texts::writeFailed.in(errEncoding_);
    errors_.write(m.data(), m.size());
    return 1;
  }
  return status;
}

}  // namespace

int runDialogue(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options) {
  std::array<char, DEFAULT_INPUT_BUFFER> defaultInput;
  std::array<char, DEFAULT_OUTPUT_BUFFER> defaultOutput;
  const std::span<char> in = options.inputBuffer.empty() ? std::span<char>(defaultInput) : options.inputBuffer;
  const std::span<char> out = options.outputBuffer.empty() ? std::span<char>(defaultOutput) : options.outputBuffer;
  Session session(input, output, errors, options, in, out);
  return session.run();
}
