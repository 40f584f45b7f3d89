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
// megabyte cut a batch run's time by a sixth; larger blocks gained nothing more.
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

// A question's texts joined at compile time, so that each question goes out in one copy.
template <const auto& Parts, Encoding E>
constexpr auto joinTexts() {
  constexpr std::size_t size = [] {
    std::size_t n = 0;
    for (const Text& t : Parts) n += t.in(E).size();
    return n;
  }();
  std::array<char, size> bytes{};
  std::size_t i = 0;
  for (const Text& t : Parts)
    for (char c : t.in(E)) bytes[i++] = c;
  return bytes;
}
template <const auto& Parts, Encoding E>
inline constexpr auto JoinedBytes = joinTexts<Parts, E>();
template <const auto& Parts>
inline constexpr Text joined{{JoinedBytes<Parts, Encoding::Cp932>.data(), JoinedBytes<Parts, Encoding::Cp932>.size()},
                             {JoinedBytes<Parts, Encoding::Utf8>.data(), JoinedBytes<Parts, Encoding::Utf8>.size()}};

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

    std::int32_t goOn = 0;
    outcome = ask<joined<texts::goOn>, E>(goOn);
    if (outcome == Outcome::InputEnded) return finish(0);
    if (outcome == Outcome::OutputFailed) return finish(1);
    if (goOn == 0) return finish(0);
  }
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
  out_.write(texts::lineFeed.in(E));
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
