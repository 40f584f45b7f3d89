#include "encode_session.h"

#include <string>
#include <vector>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "buffered_writer.h"
#include "characters.h"
#include "code_text.h"
#include "encode_texts.h"
#include "questions.h"
#include "line_reader.h"
#include "mail_record.h"
#include "messages.h"
#include "safe_text.h"

namespace {

constexpr std::size_t OUTPUT_BUFFER = 16 * 1024;

static_assert(std::size(Questions) <= 32, "one bit a field marks the names a mail has given");

enum class Place { Line, Argument };

// What is wrong with a word, if anything.
enum class WordError { None, NotNameValue, UnknownName, RepeatedName, BadValue };

// The value of `digits` if it is a decimal number from 0 to `largest`: ASCII digits only, no sign, no
// white space; leading zeros are allowed. -1 otherwise.
std::int32_t valueOf(std::string_view digits, std::int32_t largest) {
  if (digits.empty()) return -1;
  std::int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > largest) return -1;  // stops long before the sum could overflow: largest < 2^16
  }
  return value;
}

constexpr std::int32_t largestOf(Field f) { return static_cast<std::int32_t>((std::uint32_t{1} << f.width) - 1); }

// The words of a line are separated by ASCII white space (its line end is gone already).
constexpr bool isSpace(char c) { return characters::isAsciiSpace(static_cast<unsigned char>(c)); }

class Encoder {
 public:
  Encoder(OutputSink& output, OutputSink& errors, const EncodeOptions& options, std::span<char> outputBuffer)
      : out_(output, outputBuffer), messages_(out_, errors, options.errorEncoding, "mailcode-encode"),
        outEncoding_(options.outputEncoding) {}

  // A new mail: every field 0, no name given yet.
  void startMail() {
    record_ = MailRecord();
    named_ = 0;
    rejected_ = false;
  }
  // Sets the field that `word` names; a wrong word rejects the mail with a message. After the first
  // wrong word the mail's further words are not looked at, so each mail gets one message at most.
  void addWord(std::string_view word, Place place, long number);
  // Writes the mail's code, unless the mail was rejected.
  void endMail();

  // One mail of the words of `line`; a blank line is no mail.
  void encodeLine(std::string_view line, long number);
  void rejectLongLine(std::string_view start, long number);
  void readFailed(std::string_view reason);

  BufferedWriter& output() { return out_; }
  int finish() { return messages_.finish(anyFailed_ ? 1 : 0); }

 private:
  WordError set(std::string_view word, const Question*& named);
  void report(WordError error, const Question* named, std::string_view word, Place place, long number);

  BufferedWriter out_;
  Messages messages_;
  Encoding outEncoding_;
  MailRecord record_;
  std::uint32_t named_ = 0;  // bit i: Questions[i] has been given
  bool rejected_ = false;
  bool anyFailed_ = false;
};

WordError Encoder::set(std::string_view word, const Question*& named) {
  const std::size_t equals = word.find('=');
  if (equals == std::string_view::npos) return WordError::NotNameValue;
  const std::string_view name = word.substr(0, equals);
  for (std::size_t i = 0; i < std::size(Questions); ++i) {
    if (Questions[i].name != name) continue;
    named = &Questions[i];
    const std::uint32_t bit = std::uint32_t{1} << i;
    if ((named_ & bit) != 0) return WordError::RepeatedName;
    named_ |= bit;
    const std::int32_t value = valueOf(word.substr(equals + 1), largestOf(named->field));
    if (value < 0) return WordError::BadValue;
    record_.setField(named->field, value);
    return WordError::None;
  }
  return WordError::UnknownName;
}

void Encoder::addWord(std::string_view word, Place place, long number) {
  if (rejected_) return;
  const Question* named = nullptr;
  const WordError error = set(word, named);
  if (error == WordError::None) return;
  rejected_ = true;
  anyFailed_ = true;
  report(error, named, word, place, number);
}

void Encoder::endMail() {
  if (rejected_) return;
  Utf8CodeText utf8;
  out_.write(codeIn(outEncoding_, record_.encode(), utf8));
  out_.write(texts::lineFeed.in(outEncoding_));
}

void Encoder::encodeLine(std::string_view line, long number) {
  bool started = false;
  for (std::size_t i = 0; i < line.size();) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    if (!started) {
      startMail();
      started = true;
    }
    addWord(line.substr(i, end - i), Place::Line, number);
    i = end;
  }
  if (started) endMail();
}

void Encoder::report(WordError error, const Question* named, std::string_view word, Place place, long number) {
  namespace t = encode_texts;
  const Encoding e = messages_.encoding();
  const Decimal where(number);
  const std::string_view placeText = (place == Place::Line ? t::line : t::argument).in(e);
  const SafeText shown(word, e);
  const std::string_view quoteStart = t::quoteStart.in(e);
  const std::string_view quoteEnd = texts::quoteEnd.in(e);
  switch (error) {
    case WordError::BadValue: {
      const Decimal largest(largestOf(named->field));
      messages_.write({where.view(), placeText, named->name, t::rangeHead.in(e), largest.view(), t::rangeTail.in(e),
                       quoteStart, shown.view(), quoteEnd});
      return;
    }
    case WordError::NotNameValue:
    case WordError::UnknownName:
    case WordError::RepeatedName: {
      const Text& reason = error == WordError::NotNameValue ? t::notNameValue
                           : error == WordError::UnknownName ? t::unknownName
                                                             : t::repeatedName;
      messages_.write({where.view(), placeText, reason.in(e), quoteStart, shown.view(), quoteEnd});
      return;
    }
    case WordError::None:
      return;
  }
}

void Encoder::rejectLongLine(std::string_view start, long number) {
  namespace t = encode_texts;
  anyFailed_ = true;
  const Encoding e = messages_.encoding();
  const Decimal where(number);
  const SafeText shown(start, e, /*cut=*/true);
  messages_.write({where.view(), t::line.in(e), t::lineTooLong.in(e), t::quoteStart.in(e), shown.view(),
                   texts::quoteEnd.in(e)});
}

void Encoder::readFailed(std::string_view reason) {
  anyFailed_ = true;
  messages_.writeFailure(texts::readFailed, reason);
}

int encodeLines(InputSource& input, Encoder& encoder) {
  const LineReader::Status status = readLines(input, encoder.output(), [&](const LineReader& reader) {
    if (reader.tooLong())
      encoder.rejectLongLine(reader.line(), reader.number());
    else
      encoder.encodeLine(reader.line(), reader.number());
  });
  if (status == LineReader::Status::ReadFailed) encoder.readFailed(input.failure());
  return encoder.finish();
}

}  // namespace

int runEncode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const EncodeOptions& options) {
  std::array<char, OUTPUT_BUFFER> outputBuffer;
  Encoder encoder(output, errors, options, outputBuffer);
  if (arguments.empty()) return encodeLines(input, encoder);
  encoder.startMail();
  long number = 0;
  for (const char* argument : arguments) encoder.addWord(argument, Place::Argument, ++number);
  encoder.endMail();
  return encoder.finish();
}

namespace {

std::string encodeUsage() {
  std::vector<std::string> ranges;
  for (const Question& q : Questions)
    ranges.push_back(std::string(q.name) + " 0-" + std::to_string((std::uint32_t{1} << q.field.width) - 1));
  return "Usage: mailcode-encode [--encoding=auto|utf-8|cp932] [--] [NAME=VALUE...]\n"
         "Makes mail codes from the values of their fields and prints each code on a\n"
         "line of its own, as mailcode prints it. The NAME=VALUE arguments are the\n"
         "fields of one mail; with none, standard input holds one mail a line in the\n"
         "same form, its words separated by spaces or tabs (blank lines are skipped).\n"
         "The names are those that mailcode-decode prints, each with the values its\n"
         "field holds:\n" +
         wrappedList(ranges, "  ") +
         "A value is decimal digits, with no sign; a name left out is 0. A mail with a\n"
         "word that is not NAME=VALUE, an unknown or repeated name, or a value its field\n"
         "cannot hold is reported on standard error with its line or argument number and\n"
         "gets no code; the other mails are still made.\n"
         "\n"
         "Options:\n"
         "  --encoding=auto|utf-8|cp932  encoding of standard output and error; auto\n"
         "                               (the default) gives a terminal UTF-8 (code\n"
         "                               page 932 in a Shift_JIS locale), pipes and\n"
         "                               files code page 932; any case, with or\n"
         "                               without the hyphen (UTF8, CP932)\n"
         "  -h, --help                   show this help and exit\n"
         "  -V, --version                show the version and exit\n"
         "  --                           end the options: every word after it is\n"
         "                               NAME=VALUE\n"
         "\n"
         "Exit status: 0 when every mail was made; 1 when any was rejected, or reading\n"
         "or writing failed; 2 for a wrong command line.\n"
         "\n"
         "Example:\n"
         "  mailcode-encode purpose=4 dungeon=40 floor=12 client=7 searchItem=100 \\\n"
         "    > code.txt\n";
}

}  // namespace

const ProgramSpec EncodeProgram{"mailcode-encode", encodeUsage, /*takesOperands=*/true, /*takesAny=*/false,
                                /*takesCodes=*/false, &encode_texts::typeMails};
