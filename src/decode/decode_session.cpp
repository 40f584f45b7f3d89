#include "decode_session.h"

#include <string>
#include <vector>
#include <algorithm>
#include <array>
#include <cstring>  // memcpy
#include <string_view>

#include "buffered_writer.h"
#include "code_reader.h"
#include "code_reason.h"
#include "decimal.h"
#include "decode_texts.h"
#include "questions.h"
#include "line_reader.h"
#include "mail_record.h"
#include "messages.h"
#include "safe_text.h"

namespace {

constexpr std::size_t OUTPUT_BUFFER = 16 * 1024;

// Collects one output line in a fixed array; the callers size it for their longest line.
template <std::size_t N>
class Line {
 public:
  void add(std::string_view s) {
    const std::size_t n = std::min(s.size(), N - size_);
    std::memcpy(chars_.data() + size_, s.data(), n);
    size_ += n;
  }
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  std::array<char, N> chars_;
  std::size_t size_ = 0;
};

enum class Place { Line, Argument };

class Decoder {
 public:
  Decoder(OutputSink& output, OutputSink& errors, const DecodeOptions& options, std::span<char> outputBuffer)
      : out_(output, outputBuffer), messages_(out_, errors, options.errorEncoding, "mailcode-decode"),
        rule_(options.rule) {}

  // Decodes one code; `tooLong` says that `code` holds only the start of a longer line.
  void decode(std::string_view code, Place place, long number, bool tooLong);

  BufferedWriter& output() { return out_; }
  int finish();
  // Says that the input could not be read, and why; the status to end with.
  int readFailed(std::string_view reason);

 private:
  void writeFields(const MailRecord& record);
  void report(std::string_view code, Place place, long number, bool tooLong, const CodeCheck& check);

  BufferedWriter out_;
  Messages messages_;
  CodeRule rule_;
  bool anyInvalid_ = false;
};

void Decoder::decode(std::string_view code, Place place, long number, bool tooLong) {
  MailRecord record;
  const CodeCheck check = tooLong ? CodeCheck{} : readCode(code, record, rule_);
  // A line of nothing but white space separates codes; an argument is a code however it looks.
  if (!tooLong && place == Place::Line && check == CodeCheck{CodeError::WrongLength, 0}) return;
  if (!tooLong && check.ok()) {
    writeFields(record);
  } else {
    anyInvalid_ = true;
    report(code, place, number, tooLong, check);
  }
}

void Decoder::writeFields(const MailRecord& record) {
  Line<160> line;
  for (const Question& s : Questions) {
    if (&s != Questions) line.add(" ");
    line.add(s.name);
    line.add("=");
    line.add(Decimal(record.getField(s.field)).view());
  }
  line.add("\n");
  out_.write(line.view());
}

void Decoder::report(std::string_view code, Place place, long number, bool tooLong, const CodeCheck& check) {
  namespace t = decode_texts;
  const Encoding e = messages_.encoding();

  Snippet snippet;
  snippet.size = std::min(code.size(), Snippet::CAPACITY);
  std::memcpy(snippet.bytes.data(), code.data(), snippet.size);
  snippet.truncated = tooLong || code.size() > Snippet::CAPACITY;
  const SafeText shown(snippet, e);

  const Decimal where(number);
  const CodeReason reason(tooLong ? CodeCheck{CodeError::None} : check, e);
  messages_.write({where.view(),
                   (place == Place::Line ? t::line : t::argument).in(e),
                   tooLong ? t::lineTooLong.in(e) : reason.view(), t::quoteStart.in(e), shown.view(),
                   texts::quoteEnd.in(e)});
}

int Decoder::finish() { return messages_.finish(anyInvalid_ ? 1 : 0); }

int Decoder::readFailed(std::string_view reason) {
  messages_.writeFailure(texts::readFailed, reason);
  return messages_.finish(1);
}

// Decodes each line of `input`.
int decodeLines(InputSource& input, Decoder& decoder) {
  const LineReader::Status status = readLines(input, decoder.output(), [&](const LineReader& reader) {
    decoder.decode(reader.line(), Place::Line, reader.number(), reader.tooLong());
  });
  if (status == LineReader::Status::ReadFailed) return decoder.readFailed(input.failure());
  return decoder.finish();
}

}  // namespace

int runDecode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const DecodeOptions& options) {
  std::array<char, OUTPUT_BUFFER> outputBuffer;
  Decoder decoder(output, errors, options, outputBuffer);
  if (arguments.empty()) return decodeLines(input, decoder);
  long number = 0;
  for (const char* argument : arguments) {
    decoder.decode(argument, Place::Argument, ++number, false);
    if (decoder.output().failed()) break;
  }
  return decoder.finish();
}

namespace {

std::string decodeUsage() {
  std::vector<std::string> names;
  for (const Question& q : Questions) names.emplace_back(q.name);
  return "Usage: mailcode-decode [--any] [--encoding=auto|utf-8|cp932] [--] [CODE...]\n"
         "Reads mail codes and prints the fields of each valid one on a line, as\n"
         "NAME=VALUE words in this order:\n" +
         wrappedList(names, "  ") +
         "Each CODE argument is one code; with none, standard input holds one code a\n"
         "line (blank lines are skipped). A code may be UTF-8 or code page 932, with or\n"
         "without spaces, and the ASCII form of a code character stands for it. A code\n"
         "that is damaged or that no encoder writes is reported on standard error with\n"
         "its line or argument number; the other codes are still read.\n"
         "\n"
         "Options:\n"
         "  --any                        accept every code whose checksum and fixed\n"
         "                               fields are right, also one whose fields no\n"
         "                               encoder writes\n"
         "  --encoding=auto|utf-8|cp932  encoding of the messages on standard error; auto\n"
         "                               (the default) gives a terminal UTF-8 (code\n"
         "                               page 932 in a Shift_JIS locale), pipes and\n"
         "                               files code page 932; any case, with or\n"
         "                               without the hyphen (UTF8, CP932)\n"
         "  -h, --help                   show this help and exit\n"
         "  -V, --version                show the version and exit\n"
         "  --                           end the options: every word after it is a CODE\n"
         "\n"
         "Exit status: 0 when every code was valid; 1 when any was not, or reading or\n"
         "writing failed; 2 for a wrong command line.\n"
         "\n"
         "Example: mailcode-decode < codes.txt > fields.txt\n";
}

}  // namespace

const ProgramSpec DecodeProgram{"mailcode-decode", decodeUsage, /*takesOperands=*/true, /*takesAny=*/true,
                                /*takesCodes=*/false, &decode_texts::typeCodes};
