#include "dialogue.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>  // index_sequence

#include "buffered_writer.h"
#include "code_text.h"
#include "compiler.h"
#include "flushing_source.h"
#include "mail_record.h"
#include "messages.h"
#include "number_reader.h"
#include "questions.h"
#include "record_words.h"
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
// The same for each purpose that its field holds as it is, looked up rather than worked out.
constexpr std::uint32_t PURPOSES = std::uint32_t{1} << field::purpose.width;
inline constexpr auto KindsOfPurpose = [] {
  std::array<std::uint8_t, PURPOSES> kinds{};
  for (std::uint32_t p = 0; p < PURPOSES; ++p)
    kinds[p] = static_cast<std::uint8_t>(kindsAsked(static_cast<std::int32_t>(p)));
  return kinds;
}();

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
  constexpr std::string_view between(std::size_t done, std::size_t i) const {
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

// The texts from one code's line to the next code, for each set of kinds: the question whether to go on,
// the purpose and the questions after it that the set brings, joined while compiling from the same
// tables. A mail taken whole gets them in one copy; a prefix of them is what comes before one of its
// answers.
template <Encoding E>
inline constexpr std::size_t BetweenCodesCapacity =
    JoinedSize<E, goOnLines> + JoinedSize<E, questionLines<0>> + RestCapacity<E>;
template <Encoding E>
struct BetweenCodes {
  std::array<char, BetweenCodesCapacity<E>> bytes;

  static constexpr std::size_t GO_ON_END = JoinedSize<E, goOnLines>;
  static constexpr std::size_t PURPOSE_END = GO_ON_END + JoinedSize<E, questionLines<0>>;
  // The texts through the question whether to go on; through the purpose; through Questions[i].
  std::string_view throughGoOn() const { return {bytes.data(), GO_ON_END}; }
  std::string_view through(std::size_t i, const MailRest<E>& rest) const {
    return {bytes.data(), PURPOSE_END + rest.ends[i]};
  }
};
template <Encoding E>
inline constexpr auto BetweenCodesTexts = [] {
  std::array<BetweenCodes<E>, KIND_SETS> all{};
  for (unsigned kinds = 0; kinds < KIND_SETS; ++kinds) {
    std::size_t n = 0;
    for (std::string_view part :
         {joined<goOnLines>.in(E), joined<questionLines<0>>.in(E), MailRests<E>[kinds].between(0, QUESTION_COUNT - 1)})
      for (char c : part) all[kinds].bytes[n++] = c;
  }
  return all;
}();

// A code's line: its text and a line feed.
template <Encoding E>
inline constexpr std::size_t CodeLineSize = (E == Encoding::Cp932 ? CODE_TEXT_BYTES : CODE_TEXT_UTF8_BYTES) + 1;

template <Encoding E>
void makeCodeLine(char* at, record_words::Words w) {
  if constexpr (E == Encoding::Cp932)
    record_words::render(at, w);
  else
    record_words::renderUtf8(at, w);
  at[CodeLineSize<E> - 1] = '\n';
}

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
        wholeMails_(options.wholeMails),
        aheadReads_(options.inputMayWait ? NumberReader::Reads::HeldOnly : NumberReader::Reads::Input),
        wholeMailCounts_(options.wholeMailCounts),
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

  // Where a pass begins: at the purpose, or where the whole-mail way stopped inside a mail, at
  // Questions[from] with the purpose as answered and the texts before that question written.
  struct Place {
    std::size_t from = 0;
    std::int32_t purposeAnswer = 0;
  };

  // Asks the questions of one pass that its purpose brings, walking Questions from `at`; each answer goes
  // into its field as it comes.
  template <Encoding E, std::size_t... I>
  Outcome pass(Place at, std::index_sequence<I...>);
  template <std::size_t I, Encoding E>
  Outcome step(std::int32_t& purposeAnswer);

  // Takes the answers from Questions[from] on (the texts before it written) while they are plain, and
  // writes the texts of the questions they answer in one copy; a value its field cannot hold is taken
  // too, with its warning after its question, and the answers after it the same way. `from` becomes the
  // first question left to ask the general way (or QUESTION_COUNT).
  template <Encoding E, std::size_t... I>
  Outcome takeRest(std::int32_t purposeAnswer, std::size_t& from, std::index_sequence<I...>);
  // One answer of a mail taken at once, the next of the plain answers `ahead` (`taken` of them so far),
  // into the record's words `w`; false, with the question in `stop`, when there is none left, or when it
  // does not fit its field: then `misfit`, that answer counts as taken, and its value is in `answer`.
  template <std::size_t I>
  MAILCODE_ALWAYS_INLINE bool take(record_words::Words& w, std::int32_t purposeAnswer,
                                   std::span<const std::int32_t> ahead, std::size_t& taken, std::size_t& stop,
                                   bool& misfit, std::int32_t& answer);
  // Warns that `answer` does not fit the field of Questions[question], and keeps its low bits there.
  void takeMisfit(std::size_t question, std::int32_t answer);

  // After a mail's code: whole mails, while their answers are plain and fit their fields, each from the
  // question whether to go on through its code, with the texts between the codes in one copy and the
  // code made in the output buffer. At an answer that is not plain it writes the texts before it and
  // leaves that answer to the general way: at the question whether to go on it asks that; otherwise
  // `goOn` is set and `at` says where the next pass begins. A value its field cannot hold (the purpose's
  // too) is taken with its warning, as its own question takes it, and the pass goes on after it. `goOn`
  // false: the user answered 0.
  template <Encoding E, std::size_t... I>
  Outcome takeMails(Place& at, bool& goOn, std::index_sequence<I...>);
  // Asks whether to go on, the general way; `goOn` says whether another mail begins.
  template <Encoding E>
  Outcome askGoOn(bool& goOn);
  // The code of the record's words `w`, normalized and checked, and its line's end.
  template <Encoding E>
  void writeCode(record_words::Words w);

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
  NumberReader::Reads aheadReads_;  // an input that may wait gives whole mails only from the bytes held
  DialogueOptions::WholeMailCounts* wholeMailCounts_;
  bool codesOnly_;            // the questions and the banner are left unwritten
  bool anyRejected_ = false;  // an answer was bad: the run ends with status 1 whatever else happens
  MailRecord record_;         // one record for the whole run: a skipped question keeps the earlier answer
  std::array<WarningParts, QUESTION_COUNT> warningParts_;
};

template <Encoding E>
int Session::run() {
  if (!codesOnly_) out_.write(joined<bannerLines>.in(E));
  Place at;
  for (;;) {
    Outcome outcome = pass<E>(at, std::make_index_sequence<std::size(Questions)>{});
    at = {};
    if (outcome == Outcome::Answered) {
      Utf8CodeText utf8;
      out_.write(codeIn(E, record_.encode(), utf8));
      out_.write(texts::lineFeed.in(E));
      bool goOn = false;
      outcome =
          wholeMails_ ? takeMails<E>(at, goOn, std::make_index_sequence<std::size(Questions)>{}) : askGoOn<E>(goOn);
      if (outcome == Outcome::Answered && goOn) continue;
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

template <Encoding E>
Session::Outcome Session::askGoOn(bool& goOn) {
  std::int32_t answer = 0;
  const Outcome outcome = ask<E>(joined<goOnLines>, GoOnQuestion.label, answer);
  goOn = answer != 0;
  return outcome;
}

template <Encoding E, std::size_t... I>
Session::Outcome Session::takeMails(Place& at, bool& goOn, std::index_sequence<I...>) {
  using record_words::Words;
  Words w = record_words::load(record_.bits);
  const BetweenCodes<E>& anyKinds = BetweenCodesTexts<E>[0];
  for (;;) {
    // The go-on answer, the purpose and the questions after it, as many as any purpose brings.
    const std::span<const std::int32_t> ahead = reader_.plainAhead(1 + QUESTION_COUNT, aheadReads_);
    if (ahead.empty()) {
      record_words::store(record_.bits, w);
      return askGoOn<E>(goOn);
    }
    goOn = ahead[0] != 0;
    if (!goOn || ahead.size() == 1) {
      reader_.takePlain(1);
      record_words::store(record_.bits, w);
      if (!codesOnly_) out_.write(anyKinds.throughGoOn());
      return Outcome::Answered;  // the user is done, or the purpose goes the general way
    }
    const std::int32_t purpose = ahead[1];
    if (static_cast<std::uint32_t>(purpose) >= PURPOSES) {
      // As its own question takes it: the value's low bits and a warning, and the purpose as answered
      // decides what is asked.
      reader_.takePlain(2);
      record_words::store(record_.bits, w);
      if (!codesOnly_) out_.write(anyKinds.through(0, MailRests<E>[0]));
      if (out_.failed()) return Outcome::OutputFailed;
      takeMisfit(0, purpose);
      record_.setField(field::zero15, 0);
      at = {1, purpose};
      return Outcome::Answered;
    }
    w.low = record_words::set(record_words::set(w.low, field::purpose, static_cast<std::uint32_t>(purpose)),
                              field::zero15, 0);
    const unsigned kinds = KindsOfPurpose[static_cast<std::uint32_t>(purpose)];
    std::size_t taken = 2;
    std::size_t stop = QUESTION_COUNT;
    bool misfit = false;
    std::int32_t answer = 0;
    static_cast<void>(((I == 0 || take<I>(w, purpose, ahead, taken, stop, misfit, answer)) && ...));
    reader_.takePlain(taken);
    const BetweenCodes<E>& between = BetweenCodesTexts<E>[kinds];
    if (stop != QUESTION_COUNT) {
      // The texts before the answer go out, and the general way takes it from its question on; a
      // misfit was taken already, and goes with its question's text and its warning.
      record_words::store(record_.bits, w);
      if (!codesOnly_) out_.write(between.through(misfit ? stop : stop - 1, MailRests<E>[kinds]));
      if (misfit) {
        if (out_.failed()) return Outcome::OutputFailed;
        takeMisfit(stop, answer);
      }
      at = {misfit ? stop + 1 : stop, purpose};
      return Outcome::Answered;
    }
    // The texts and the code. The record is normalized here, as the next mail may still use its target
    // and its search item; the checksum, which nothing but the code uses, goes only into the code.
    w = record_words::normalized(w);
    if (!codesOnly_) out_.write(between.through(QUESTION_COUNT - 1, MailRests<E>[kinds]));
    writeCode<E>(record_words::withChecksum(w));
    if (wholeMailCounts_ != nullptr) ++wholeMailCounts_->fromGoOn;
    if (out_.failed()) {
      record_words::store(record_.bits, w);
      return Outcome::OutputFailed;
    }
  }
}

template <Encoding E>
void Session::writeCode(record_words::Words w) {
  std::array<char, CodeLineSize<E>> own;
  char* const reserved = out_.reserve(CodeLineSize<E>);
  makeCodeLine<E>(reserved != nullptr ? reserved : own.data(), w);
  if (reserved != nullptr)
    out_.commit(reserved + CodeLineSize<E>);
  else
    out_.write({own.data(), CodeLineSize<E>});
}

template <Encoding E, std::size_t... I>
Session::Outcome Session::pass(Place at, std::index_sequence<I...>) {
  // The purpose first: its text goes first, and its answer says which questions follow.
  std::int32_t purposeAnswer = at.purposeAnswer;
  std::size_t from = at.from;
  Outcome outcome = Outcome::Answered;
  if (from == 0) {
    outcome = step<0, E>(purposeAnswer);
    if (outcome != Outcome::Answered) return outcome;
    from = 1;
  }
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
  const unsigned kinds = kindsAsked(purposeAnswer);
  const MailRest<E>& rest = MailRests<E>[kinds];
  // Questions[0], the purpose, has no text here: its own went out before its answer was read.
  std::size_t written = from - 1;  // the texts through this question are written
  record_words::Words w = record_words::load(record_.bits);
  for (;;) {
    std::size_t stop = QUESTION_COUNT;
    bool misfit = false;
    std::int32_t answer = 0;
    const std::span<const std::int32_t> ahead = reader_.plainAhead(QUESTION_COUNT - from, aheadReads_);
    std::size_t taken = 0;
    static_cast<void>(((I == 0 || I < from || take<I>(w, purposeAnswer, ahead, taken, stop, misfit, answer)) && ...));
    reader_.takePlain(taken);
    record_words::store(record_.bits, w);
    if (stop == QUESTION_COUNT) {
      // The texts left; the code follows as after any pass.
      if (!codesOnly_) out_.write(rest.between(written, QUESTION_COUNT - 1));
      if (wholeMailCounts_ != nullptr) ++wholeMailCounts_->afterPurpose;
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
    takeMisfit(stop, answer);
    w = record_words::load(record_.bits);
    written = stop;
    from = stop + 1;
  }
}

template <std::size_t I>
bool Session::take(record_words::Words& w, std::int32_t purposeAnswer, std::span<const std::int32_t> ahead,
                   std::size_t& taken, std::size_t& stop, bool& misfit, std::int32_t& answer) {
  constexpr Question Q = Questions[I];
  if (!isAsked(Q.asked, purposeAnswer)) return true;
  if (taken == ahead.size()) {
    stop = I;
    return false;
  }
  answer = ahead[taken++];
  if ((static_cast<std::uint32_t>(answer) >> Q.field.width) != 0) {
    stop = I;
    misfit = true;
    return false;
  }
  w = record_words::withField(w, Q.field, static_cast<std::uint32_t>(answer));
  return true;
}

void Session::takeMisfit(std::size_t question, std::int32_t answer) {
  warnNotInField(question, answer);
  record_.setField(Questions[question].field, answer);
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

std::string mailcodeUsage(Language language, Encoding encoding) {
  const HelpTexts& help = helpTexts(language);
  return filled(help.mailcode.in(encoding),
                {wrappedList(questionNames(), "  "), sharedOptionsHelp(help, encoding, help.bothStreams)});
}

}  // namespace

const ProgramSpec MailcodeProgram{.name = "mailcode", .usage = mailcodeUsage, .takesCodes = true};
