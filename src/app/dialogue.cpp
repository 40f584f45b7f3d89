#include "dialogue.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>  // index_sequence
#include <vector>

#include "buffered_writer.h"
#include "code_text.h"
#include "compiler.h"
#include "flushing_source.h"
#include "mail_record.h"
#include "messages.h"
#include "number_reader.h"
#include "questions.h"
#include "safe_text.h"
#include "text_buffer.h"

namespace {

// The lines of a multi-line text joined while compiling, so that it goes out in one copy. `Lines` names
// the lines: the banner, the question whether to go on, or one of Questions.
using LinesOf = std::span<const Text> (*)();
template <Encoding E, LinesOf Lines>
inline constexpr std::size_t JoinedSize = [] {
  std::size_t n = 0;
  for (const Text& t : Lines()) n += t.in(E).size();
  return n;
}();
template <Encoding E, LinesOf Lines>
inline constexpr auto JoinedBytes = [] {
  std::array<char, JoinedSize<E, Lines>> bytes{};
  std::size_t i = 0;
  for (const Text& t : Lines())
    for (char c : t.in(E)) bytes[i++] = c;
  return bytes;
}();
template <LinesOf Lines>
inline constexpr Text joined{{JoinedBytes<Encoding::Cp932, Lines>.data(), JoinedSize<Encoding::Cp932, Lines>},
                             {JoinedBytes<Encoding::Utf8, Lines>.data(), JoinedSize<Encoding::Utf8, Lines>}};

constexpr std::span<const Text> bannerLines() { return texts::banner; }
constexpr std::span<const Text> goOnLines() { return GoOnQuestion.lines; }
template <std::size_t I>
constexpr std::span<const Text> questionLines() {
  return Questions[I].lines;
}

// Which kinds of question a purpose brings, bit k standing for Asked value k: the purposes that bring
// the same questions share one joined text of them.
constexpr Asked AskedKinds[] = {Asked::Always, Asked::ForTarget, Asked::ForSearchItem};
constexpr unsigned KIND_SETS = 1u << std::size(AskedKinds);
constexpr unsigned kindsAsked(std::int32_t purposeAnswer) {
  unsigned kinds = 0;
  for (const Asked a : AskedKinds)
    if (isAsked(a, purposeAnswer)) kinds |= 1u << static_cast<unsigned>(a);
  return kinds;
}

// The texts of the questions after the purpose that one set of kinds brings, in encoding E, joined while
// compiling from Questions so that a mail whose answers are all plain gets them in one copy; and where
// each question's text ends, so that the texts before an answer that is not plain can go out alone.
template <Encoding E>
inline constexpr std::size_t RestCapacity = [] {
  std::size_t n = 0;
  for (std::size_t i = 1; i < QUESTION_COUNT; ++i)
    for (const Text& t : Questions[i].lines) n += t.in(E).size();
  return n;
}();
template <Encoding E>
struct MailRest {
  std::array<char, RestCapacity<E>> bytes;
  std::array<std::size_t, QUESTION_COUNT> ends;  // ends[i]: the size of the texts through Questions[i]

  // The texts of the questions after Questions[done] through Questions[i].
  std::string_view between(std::size_t done, std::size_t i) const {
    return {bytes.data() + ends[done], ends[i] - ends[done]};
  }
};
template <Encoding E>
inline constexpr auto MailRests = [] {
  std::array<MailRest<E>, KIND_SETS> rests{};
  for (unsigned kinds = 0; kinds < KIND_SETS; ++kinds) {
    MailRest<E>& rest = rests[kinds];
    std::size_t n = 0;
    for (std::size_t i = 1; i < QUESTION_COUNT; ++i) {
      if (((kinds >> static_cast<unsigned>(Questions[i].asked)) & 1) != 0)
        for (const Text& t : Questions[i].lines)
          for (char c : t.in(E)) rest.bytes[n++] = c;
      rest.ends[i] = n;
    }
  }
  return rests;
}();

class Session {
 public:
  Session(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options,
          std::span<char> inputBuffer, std::span<char> outputBuffer)
      : out_(output, outputBuffer),
        flushing_(input, out_),
        reader_(options.inputMayWait ? static_cast<InputSource&>(flushing_) : input, inputBuffer),
        messages_(out_, errors, options.errorEncoding, "mailcode"),
        input_(input),
        outEncoding_(options.outputEncoding),
        wholeMails_(options.wholeMails && !options.inputMayWait),
        wholeMailCount_(options.wholeMailCount),
        codesOnly_(options.codesOnly),
        warningParts_(warningParts(options.errorEncoding)) {}

  int run() { return outEncoding_ == Encoding::Utf8 ? run<Encoding::Utf8>() : run<Encoding::Cp932>(); }

 private:
  enum class Outcome {
    Answered,
    InputEnded,  // before the first answer of a mail, or at the question whether to go on
    MailCut,     // the input ended inside a mail
    ReadFailed,
    OutputFailed,
  };

  // The dialogue with its texts in encoding E, so that every text it writes is a constant.
  template <Encoding E>
  int run();

  // Asks the questions of one pass that its purpose brings, walking Questions; each answer goes into its
  // field as it comes.
  template <Encoding E, std::size_t... I>
  Outcome pass(std::index_sequence<I...>);
  template <std::size_t I, Encoding E>
  Outcome step(std::int32_t& purposeAnswer);

  // Takes the answers after the purpose while they are plain, and writes the texts of the questions they
  // answer in one copy; a value its field cannot hold is taken too, with its warning after its question,
  // and the answers after it the same way. `from` becomes the first question left to ask the general
  // way (or QUESTION_COUNT).
  template <Encoding E, std::size_t... I>
  Outcome takeRest(std::int32_t purposeAnswer, std::size_t& from, std::index_sequence<I...>);
  // One answer of takeRest; false, with the question in `stop`, at the first answer that is not plain,
  // or that does not fit its field: then `misfit`, and the value is in `answer`.
  template <std::size_t I>
  MAILCODE_ALWAYS_INLINE bool take(std::int32_t purposeAnswer, std::size_t& stop, bool& misfit, std::int32_t& answer);

  // Writes `question` and reads its answer into `answer`, asking again after every bad answer; `label`
  // names the question in messages. The common case, a question that fits the output buffer and a
  // plain answer, stays inline.
  template <Encoding E>
  MAILCODE_ALWAYS_INLINE Outcome ask(const Text& question, const Text& label, std::int32_t& answer);
  MAILCODE_NOINLINE Outcome askAgain(const Text& question, const Text& label, std::int32_t& answer);
  // After a read that found no number: InputEnded or ReadFailed if the input is over, else drops the
  // rest of the line and reports the bad answer, and Answered says to ask again.
  Outcome badAnswer(NumberReader::Status status, const Text& label);
  // Says that `answer` does not fit `field`, and what is written instead.
  MAILCODE_NOINLINE void warnNotInField(std::size_t question, std::int32_t answer);

  // The fixed parts of a question's warning in the message encoding, joined once for the run, since a
  // batch may warn about every mail: "行目: ", the label and ": " before the answer; " は 0～", the
  // largest value and " に入らないため " after it.
  struct WarningParts {
    TextBuffer<128> beforeAnswer;
    TextBuffer<64> afterAnswer;
  };
  static std::array<WarningParts, QUESTION_COUNT> warningParts(Encoding e);

  BufferedWriter out_;
  FlushingSource flushing_;
  NumberReader reader_;
  Messages messages_;
  InputSource& input_;
  Encoding outEncoding_;
  bool wholeMails_;
  std::size_t* wholeMailCount_;
  bool codesOnly_;            // the questions and the banner are left unwritten
  bool anyRejected_ = false;  // an answer was bad: the run ends with status 1 whatever else happens
  MailRecord record_;         // one record for the whole run: a skipped question keeps the earlier answer
  std::array<WarningParts, QUESTION_COUNT> warningParts_;
};

template <Encoding E>
int Session::run() {
  if (!codesOnly_) out_.write(joined<bannerLines>.in(E));
  for (;;) {
    Outcome outcome = pass<E>(std::make_index_sequence<std::size(Questions)>{});
    if (outcome == Outcome::Answered) {
      Utf8CodeText utf8;
      out_.write(codeIn(E, record_.encode(), utf8));
      out_.write(texts::lineFeed.in(E));
      std::int32_t goOn = 0;
      outcome = ask<E>(joined<goOnLines>, GoOnQuestion.label, goOn);
      if (outcome == Outcome::Answered && goOn != 0) continue;
    }
    // Once standard output has failed, that is all there is to say.
    if (out_.failed()) return messages_.finish(1);
    switch (outcome) {
      case Outcome::Answered:  // 0: the user is done
      case Outcome::InputEnded:
        return messages_.finish(anyRejected_ ? 1 : 0);
      case Outcome::MailCut:
        messages_.write({texts::inputEndedEarly.in(messages_.encoding())});
        break;
      case Outcome::ReadFailed:
        messages_.writeFailure(texts::readFailed, input_.failure());
        break;
      case Outcome::OutputFailed:
        break;
    }
    return messages_.finish(1);
  }
}

template <Encoding E, std::size_t... I>
Session::Outcome Session::pass(std::index_sequence<I...>) {
  // The purpose first: its text goes first, and its answer says which questions follow.
  std::int32_t purposeAnswer = 0;
  Outcome outcome = step<0, E>(purposeAnswer);
  if (outcome != Outcome::Answered) return outcome;
  std::size_t from = 1;
  if (wholeMails_) {
    outcome = takeRest<E>(purposeAnswer, from, std::index_sequence<I...>{});
    if (outcome != Outcome::Answered) return outcome;
  }
  // Each step from `from` on in turn, until one does not get its answer.
  static_cast<void>(((I < from || (outcome = step<I, E>(purposeAnswer)) == Outcome::Answered) && ...));
  return outcome;
}

template <Encoding E, std::size_t... I>
Session::Outcome Session::takeRest(std::int32_t purposeAnswer, std::size_t& from, std::index_sequence<I...>) {
  const MailRest<E>& rest = MailRests<E>[kindsAsked(purposeAnswer)];
  // Questions[0], the purpose, has no text here: its own went out before its answer was read.
  std::size_t written = 0;  // the texts through this question are written
  for (;;) {
    std::size_t stop = QUESTION_COUNT;
    bool misfit = false;
    std::int32_t answer = 0;
    static_cast<void>(((I == 0 || I < from || take<I>(purposeAnswer, stop, misfit, answer)) && ...));
    if (stop == QUESTION_COUNT) {
      if (!codesOnly_) out_.write(rest.between(written, QUESTION_COUNT - 1));
      if (wholeMailCount_ != nullptr) ++*wholeMailCount_;
      from = QUESTION_COUNT;
      return out_.failed() ? Outcome::OutputFailed : Outcome::Answered;
    }
    // The texts of the questions answered go out first. Any answer that is not plain is left to its
    // question, asked the general way.
    if (!misfit) {
      if (!codesOnly_) out_.write(rest.between(written, stop - 1));
      from = stop;
      return out_.failed() ? Outcome::OutputFailed : Outcome::Answered;
    }
    // A misfit was taken: its question goes with the texts before it, then its warning, and the
    // answers after it are taken the same way.
    if (!codesOnly_) out_.write(rest.between(written, stop));
    if (out_.failed()) return Outcome::OutputFailed;
    warnNotInField(stop, answer);
    record_.setField(Questions[stop].field, answer);
    written = stop;
    from = stop + 1;
  }
}

template <std::size_t I>
bool Session::take(std::int32_t purposeAnswer, std::size_t& stop, bool& misfit, std::int32_t& answer) {
  constexpr Question Q = Questions[I];
  if (!isAsked(Q.asked, purposeAnswer)) return true;
  if (!reader_.nextPlain(answer)) {
    stop = I;
    return false;
  }
  if ((static_cast<std::uint32_t>(answer) >> Q.field.width) != 0) {
    stop = I;
    misfit = true;
    return false;
  }
  record_.setField(Q.field, answer);
  return true;
}

template <std::size_t I, Encoding E>
Session::Outcome Session::step(std::int32_t& purposeAnswer) {
  constexpr Question Q = Questions[I];
  if (!isAsked(Q.asked, purposeAnswer)) return Outcome::Answered;
  static constexpr Text LABEL = Q.label;
  std::int32_t answer = 0;
  const Outcome outcome = ask<E>(joined<questionLines<I>>, LABEL, answer);
  // The input ending at a mail's first question ends the run; anywhere else it cuts a mail short.
  if (I > 0 && outcome == Outcome::InputEnded) return Outcome::MailCut;
  if (outcome != Outcome::Answered) return outcome;
  // After a failed write nothing more is read, so the answer may be cut short; nothing follows it.
  if (out_.failed()) return Outcome::OutputFailed;
  // The field keeps the answer's low bits, as it always has; a value it cannot hold gets a word.
  if ((static_cast<std::uint32_t>(answer) >> Q.field.width) != 0) warnNotInField(I, answer);
  record_.setField(Q.field, answer);
  if constexpr (Q.field == field::purpose) {
    purposeAnswer = answer;
    record_.setField(field::zero15, 0);
  }
  return Outcome::Answered;
}

template <Encoding E>
Session::Outcome Session::ask(const Text& question, const Text& label, std::int32_t& answer) {
  if (!codesOnly_ && !out_.tryWrite(question.in(E))) return askAgain(question, label, answer);
  const NumberReader::Result r = reader_.next();
  if (r.status != NumberReader::Status::Number) {
    const Outcome outcome = badAnswer(r.status, label);
    return outcome == Outcome::Answered ? askAgain(question, label, answer) : outcome;
  }
  answer = r.value;
  return Outcome::Answered;
}

Session::Outcome Session::askAgain(const Text& question, const Text& label, std::int32_t& answer) {
  for (;;) {
    if (!codesOnly_) out_.write(question.in(outEncoding_));
    if (out_.failed()) return Outcome::OutputFailed;
    const NumberReader::Result r = reader_.next();
    if (r.status == NumberReader::Status::Number) {
      answer = r.value;
      return Outcome::Answered;
    }
    const Outcome outcome = badAnswer(r.status, label);
    if (outcome != Outcome::Answered) return outcome;
  }
}

Session::Outcome Session::badAnswer(NumberReader::Status status, const Text& label) {
  if (status == NumberReader::Status::End) return Outcome::InputEnded;
  if (status == NumberReader::Status::ReadFailed) return Outcome::ReadFailed;
  anyRejected_ = true;
  reader_.discardLine();
  // After a failed write nothing more is read, so the answer may be cut short; nothing follows it.
  if (out_.failed()) return Outcome::OutputFailed;
  const Encoding e = messages_.encoding();
  const Text& head = status == NumberReader::Status::OutOfRange ? texts::outOfRange : texts::notANumber;
  const SafeText shown(reader_.snippet(), e);
  const Decimal line(static_cast<long long>(reader_.line()));
  messages_.write({line.view(), texts::line.in(e), label.in(e), texts::labelEnd.in(e), head.in(e), shown.view(),
                   texts::quoteEnd.in(e)});
  return Outcome::Answered;
}

std::array<Session::WarningParts, QUESTION_COUNT> Session::warningParts(Encoding e) {
  std::array<WarningParts, QUESTION_COUNT> parts;
  for (std::size_t i = 0; i < QUESTION_COUNT; ++i) {
    const Question& q = Questions[i];
    const Decimal most((1LL << q.field.width) - 1);
    for (std::string_view part : {texts::line.in(e), q.label.in(e), texts::labelEnd.in(e)})
      parts[i].beforeAnswer.add(part);
    for (std::string_view part : {texts::notInField.in(e), most.view(), texts::notInFieldWrite.in(e)})
      parts[i].afterAnswer.add(part);
  }
  return parts;
}

void Session::warnNotInField(std::size_t question, std::int32_t answer) {
  const Field field = Questions[question].field;
  const WarningParts& fixed = warningParts_[question];
  const Decimal line(static_cast<long long>(reader_.line()));
  const Decimal typed(answer);
  const Decimal written(static_cast<long long>(static_cast<std::uint32_t>(answer) & ((1u << field.width) - 1)));
  TextBuffer<Messages::LINE_BYTES> text;
  for (std::string_view part :
       {messages_.program(), std::string_view(": "), line.view(), fixed.beforeAnswer.view(), typed.view(),
        fixed.afterAnswer.view(), written.view(), texts::notInFieldEnd.in(messages_.encoding())})
    text.add(part);
  messages_.writeLine(text.view());
}

constexpr std::size_t DEFAULT_INPUT_BUFFER = 64 * 1024;
constexpr std::size_t DEFAULT_OUTPUT_BUFFER = 256 * 1024;

int run(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options,
        std::span<char> inputBuffer, std::span<char> outputBuffer) {
  Session session(input, output, errors, options, inputBuffer, outputBuffer);
  return session.run();
}

// Buffers of the default sizes for a caller that passes none, on a stack frame of their own, so that a
// caller that passes its own needs no such stack.
MAILCODE_NOINLINE int runWithDefaultBuffers(InputSource& input, OutputSink& output, OutputSink& errors,
                                            const DialogueOptions& options) {
  std::array<char, DEFAULT_INPUT_BUFFER> defaultInput;
  std::array<char, DEFAULT_OUTPUT_BUFFER> defaultOutput;
  const std::span<char> in = options.inputBuffer.empty() ? std::span<char>(defaultInput) : options.inputBuffer;
  const std::span<char> out = options.outputBuffer.empty() ? std::span<char>(defaultOutput) : options.outputBuffer;
  return run(input, output, errors, options, in, out);
}

}  // namespace

int runDialogue(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options) {
  if (options.inputBuffer.empty() || options.outputBuffer.empty())
    return runWithDefaultBuffers(input, output, errors, options);
  return run(input, output, errors, options, options.inputBuffer, options.outputBuffer);
}

namespace {

std::string mailcodeUsage() {
  return "Usage: mailcode [-c] [--encoding=auto|utf-8|cp932]\n"
         "Asks the numbers of a mail question by question, prints the mail's code, and\n"
         "asks whether to go on: 0 ends. Answers are read from standard input, several\n"
         "to a line if you like. The questions, in order (the purpose decides whether\n"
         "target and searchItem are asked):\n" +
         wrappedList(questionNames(), "  ") +
         "\n"
         "Options:\n"
         "  -c, --codes                  print only the codes, one a line: no banner,\n"
         "                               questions or question whether to go on\n" +
         sharedOptionsHelp("standard output and error") +
         "  --                           end the options\n"
         "\n"
         "Exit status: 0 when every answer was taken and the input ended where a mail\n"
         "begins or at 0; 1 when an answer was rejected, the input ended inside a mail,\n"
         "or reading or writing failed; 2 for a wrong command line.\n"
         "\n"
         "Example:\n"
         "  printf '2 12 7 255 65535 30 150 9 20 0\\n' | mailcode |\n"
         "    iconv -f CP932 -t UTF-8\n";
}

}  // namespace

const ProgramSpec MailcodeProgram{.name = "mailcode", .usage = mailcodeUsage, .takesCodes = true};
