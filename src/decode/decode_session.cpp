#include "decode_session.h"

#include <algorithm>
#include <array>
#include <bit>  // endian
#include <cstdint>
#include <cstring>  // memcpy
#include <string>
#include <string_view>
#include <type_traits>  // integral_constant
#include <utility>      // index_sequence
#include <vector>

#include "buffered_writer.h"
#include "code_reader.h"
#include "code_reason.h"
#include "decimal.h"
#include "decode_json.h"
#include "decode_texts.h"
#include "line_items.h"
#include "mail_record.h"
#include "messages.h"
#include "questions.h"
#include "record_words.h"
#include "safe_text.h"
#include "suggestion_words.h"
#include "suggestions.h"
#include "text_buffer.h"

namespace {

// The output buffer when the caller gives none.
constexpr std::size_t DEFAULT_OUTPUT_BYTES = 16 * 1024;

// The printed form of a code, read the quick way: 17 code characters in the groups of 5, 7 and 5 with a
// single ideographic space between them, all in code page 932 or all in UTF-8. Anything else, and any code
// the checks reject, is left to readCode, which says what is wrong.
constexpr std::size_t PRINTED_CHARS = CODE_GROUPS + 2;
constexpr bool isSeparatorPlace(std::size_t c) { return c == 5 || c == 13; }

// No code character: the entry of every other double byte or UTF-8 character in the tables below. Its
// top bit sets the top bit of the OR of a code's values, which no code character's value has.
constexpr unsigned char NO_CODE_CHARACTER = 0xFF;

// The value of each code page 932 double byte, by its two bytes as one 16-bit load reads them on this
// machine: one load for the index and one for the value, with no test of the lead byte's range. Of its
// 64 KiB a valid code reads only the 128 entries of the code characters.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
constexpr std::size_t cp932Index(unsigned lead, unsigned trail) {
  return std::endian::native == std::endian::little ? lead + 256 * trail : 256 * lead + trail;
}
std::size_t cp932IndexAt(const unsigned char* p) {
  std::uint16_t bytes;
  std::memcpy(&bytes, p, 2);
  return bytes;
}
constexpr auto Cp932Values = [] {
  std::array<unsigned char, 256 * 256> values{};
  for (auto& v : values) v = NO_CODE_CHARACTER;
  for (std::size_t v = 0; v < 128; ++v)
    values[cp932Index(static_cast<unsigned char>(CodeAlphabet[2 * v]),
                      static_cast<unsigned char>(CodeAlphabet[2 * v + 1]))] = static_cast<unsigned char>(v);
  return values;
}();

// The value of each code character in UTF-8 by its first byte (E2, E3 or EF: every one of them lies in
// U+2000..U+2FFF, U+3000..U+3FFF or U+F000..U+FFFF) and its two further bytes, at utf8Index. The first
// byte picks a row 4096 apart through Utf8Rows, and every other first byte the fourth row, which holds no
// code character. The further bytes go in whole, 64 * b1 + b2, so that no byte is masked: for the bytes
// 80 to BF this is 0x2080 to 0x307F, 4096 values, distinct within each row and apart from every other
// row's; any other byte fails the fixed-byte check, and the table is long enough that its load stays
// inside.
constexpr std::size_t utf8LeadIndex(unsigned char lead) {
  return lead == 0xE2 ? 0 : lead == 0xE3 ? 1 : lead == 0xEF ? 2 : 3;
}
constexpr auto Utf8Rows = [] {
  std::array<std::uint16_t, 256> rows{};
  for (std::size_t lead = 0; lead < 256; ++lead)
    rows[lead] = static_cast<std::uint16_t>(utf8LeadIndex(static_cast<unsigned char>(lead)) * 4096);
  return rows;
}();
constexpr std::size_t utf8Index(unsigned char b0, unsigned b1, unsigned b2) { return Utf8Rows[b0] + 64 * b1 + b2; }
constexpr auto Utf8Values = [] {
  std::array<unsigned char, 3 * 4096 + 64 * 255 + 255 + 1> values{};
  for (auto& v : values) v = NO_CODE_CHARACTER;
  for (std::size_t v = 0; v < 128; ++v) {
    const auto at = [v](std::size_t k) { return static_cast<unsigned char>(CodeAlphabetUtf8[3 * v + k]); };
    values[utf8Index(at(0), at(1), at(2))] = static_cast<unsigned char>(v);
  }
  return values;
}();
static_assert(
    [] {
      for (std::size_t i = 0; i < CodeAlphabetUtf8.size(); i += 3)
        if (utf8LeadIndex(static_cast<unsigned char>(CodeAlphabetUtf8[i])) == 3) return false;
      return true;
    }(),
    "every code character begins with E2, E3 or EF in UTF-8");
static_assert(
    [] {
      for (std::size_t v = 0; v < 128; ++v) {
        const auto at = [v](std::size_t k) { return static_cast<unsigned char>(CodeAlphabetUtf8[3 * v + k]); };
        if (Utf8Values[utf8Index(at(0), at(1), at(2))] != v) return false;
      }
      return true;
    }(),
    "each code character has an entry of its own");

// The record read from a printed code, as the two words of encode(): bits 0 to 63 and 64 to 119, each
// group put in place with a shift.
using PackedRecord = record_words::Words;

// The bytes of a printed code in UTF-8 that are the same in every one: the separators whole, and the top
// two bits of each character's two further bytes (10). Mask picks them out and Pattern holds them, so
// that they are checked eight bytes at a time, not a byte at a time.
constexpr std::size_t UTF8_PRINTED_BYTES = PRINTED_CHARS * UTF8_CHAR_BYTES;
struct FixedBytes {
  std::array<unsigned char, UTF8_PRINTED_BYTES> mask{}, pattern{};
};
constexpr FixedBytes Utf8Fixed = [] {
  FixedBytes fixed;
  for (std::size_t c = 0; c < PRINTED_CHARS; ++c)
    for (std::size_t k = 0; k < UTF8_CHAR_BYTES; ++k) {
      const std::size_t at = c * UTF8_CHAR_BYTES + k;
      if (isSeparatorPlace(c)) {
        fixed.mask[at] = 0xFF;
        fixed.pattern[at] = static_cast<unsigned char>(CodeSeparatorUtf8[k]);
      } else if (k > 0) {
        fixed.mask[at] = 0xC0;
        fixed.pattern[at] = 0x80;
      }
    }
  return fixed;
}();

// Eight bytes as one word, in the machine's own order: Mask and Pattern are loaded the same way.
std::uint64_t eightBytes(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Whether the printed code in UTF-8 at `p` has Utf8Fixed's bytes: seven words, and an eighth over the
// last eight bytes.
bool hasUtf8FixedBytes(const unsigned char* p) {
  static_assert(UTF8_PRINTED_BYTES > 56 && UTF8_PRINTED_BYTES <= 64);
  std::uint64_t differ = 0;
  const auto check = [&](std::size_t at) {
    differ |= (eightBytes(p + at) & eightBytes(&Utf8Fixed.mask[at])) ^ eightBytes(&Utf8Fixed.pattern[at]);
  };
  for (std::size_t at = 0; at < 56; at += 8) check(at);
  check(UTF8_PRINTED_BYTES - 8);
  return differ == 0;
}

// Reads `code` as the printed form in code page 932 (Utf8 false) or UTF-8, all of whose characters are
// code characters: true, with the record in `packed`. Each encoding has its own copy, and each of the 19
// places its own step, so that the width, the separators and each group's place are constants. Nothing
// branches before the end: the values and the separators' differences are gathered with OR, and a
// character that is none leaves `packed` wrong, which the false result says not to use.
template <bool Utf8, std::size_t... C>
bool readPrintedForm(const unsigned char* p, PackedRecord& packed, std::index_sequence<C...>) {
  constexpr std::size_t WIDTH = Utf8 ? UTF8_CHAR_BYTES : 2;
  static_assert(CodeSeparator.size() == 2);
  unsigned values = 0;  // every value ORed: its top bit set by NO_CODE_CHARACTER
  unsigned wrong = 0;   // nonzero for a code page 932 separator that differs
  const auto read = [&](auto place) {
    constexpr std::size_t c = decltype(place)::value;
    const unsigned char* const at = p + c * WIDTH;
    if constexpr (isSeparatorPlace(c)) {
      // UTF-8's are among its fixed bytes.
      if constexpr (!Utf8)
        for (std::size_t k = 0; k < WIDTH; ++k) wrong |= at[k] ^ static_cast<unsigned char>(CodeSeparator[k]);
    } else {
      // The code position: the characters before, less the separators among them.
      constexpr std::size_t position = c - (c > 5) - (c > 13);
      // In UTF-8, with the further bytes' top bits checked apart.
      const unsigned v = Utf8 ? Utf8Values[utf8Index(at[0], at[1], at[2])] : Cp932Values[cp932IndexAt(at)];
      values |= v;
      record_words::putGroup<GroupOrder[position]>(packed, v);
    }
  };
  (read(std::integral_constant<std::size_t, C>{}), ...);
  static_assert(NO_CODE_CHARACTER & 0x80);
  return (values & 0x80) == 0 && wrong == 0 && (!Utf8 || hasUtf8FixedBytes(p));
}

bool readPrintedForm(std::string_view code, PackedRecord& packed) {
  const auto* p = reinterpret_cast<const unsigned char*>(code.data());
  constexpr auto places = std::make_index_sequence<PRINTED_CHARS>{};
  if (code.size() == CODE_TEXT_BYTES) return readPrintedForm<false>(p, packed, places);
  return code.size() == UTF8_PRINTED_BYTES && readPrintedForm<true>(p, packed, places);
}

// Whether the record passes readCodeValues' checks: the checksum in byte 0 as the sum of bytes 1 to 14,
// kind, zero15 and zero101.
bool passesRecordChecks(const PackedRecord& r) {
  using record_words::fieldOf;
  return record_words::checksumOf(r) == fieldOf(r, field::checksum) && fieldOf(r, field::kind) == KIND &&
         fieldOf(r, field::zero15) == 0 && fieldOf(r, field::zero101) == 0;
}

// Two decimal digits for each number below 100, for writing the fields.
constexpr auto DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `v` (below 100000, as every field is narrower than 17 bits) in decimal at `p`; returns the end.
char* writeDecimal(char* p, std::uint32_t v) {
  const auto pair = [&p](std::uint32_t twoDigits) {
    std::memcpy(p, &DigitPairs[2 * twoDigits], 2);
    p += 2;
  };
  if (v >= 10000) {
    *p++ = static_cast<char>('0' + v / 10000);
    v %= 10000;
    pair(v / 100);
    pair(v % 100);
  } else if (v >= 1000) {
    pair(v / 100);
    pair(v % 100);
  } else if (v >= 100) {
    *p++ = static_cast<char>('0' + v / 100);
    pair(v % 100);
  } else if (v >= 10) {
    pair(v);
  } else {
    *p++ = static_cast<char>('0' + v);
  }
  return p;
}
static_assert(
    [] {
      for (const Question& q : Questions)
        if (q.field.width >= 17) return false;
      return true;
    }(),
    "every field's value has five digits at most");

// The longest line of fields: every name, its '=' and five digits, a space between and a line feed.
constexpr std::size_t FIELDS_LINE_BYTES = [] {
  std::size_t n = 0;
  for (const Question& q : Questions) n += q.name.size() + 1 + 5 + 1;
  return n;
}();

// The quick path's numbers: each below 1000 as its digits at the start of four bytes, the fourth byte
// its digit count (ShortDecimals), or as three digits with zeros in front (PaddedDecimals). Each is
// written with one four-byte move; the bytes after its digits are then overwritten by what follows.
using FourBytes = std::array<char, 4>;
constexpr auto ShortDecimals = [] {
  std::array<FourBytes, 1000> table{};
  for (std::size_t v = 0; v < table.size(); ++v) {
    const std::size_t digits = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    for (std::size_t k = 0, rest = v; k < digits; ++k, rest /= 10)
      table[v][digits - 1 - k] = static_cast<char>('0' + rest % 10);
    table[v][3] = static_cast<char>(digits);
  }
  return table;
}();
constexpr auto PaddedDecimals = [] {
  std::array<FourBytes, 1000> table{};
  for (std::size_t v = 0; v < table.size(); ++v)
    table[v] = {static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10),
                '\0'};
  return table;
}();

// Writes `v`, at most LARGEST, in decimal at `p`, and may overwrite the three bytes after it; returns
// the end of the digits.
template <unsigned LARGEST>
char* putDecimal(char* p, unsigned v) {
  static_assert(LARGEST < 1000 * 1000);
  if constexpr (LARGEST >= 1000) {
    if (v >= 1000) {
      p = putDecimal<999>(p, v / 1000);
      std::memcpy(p, PaddedDecimals[v % 1000].data(), 4);
      return p + 3;
    }
  }
  const FourBytes& digits = ShortDecimals[v];
  std::memcpy(p, digits.data(), 4);
  return p + digits[3];
}

// What goes before field I's value: its name and '=', after a space but for the first field.
template <std::size_t I>
constexpr auto FieldHead = [] {
  constexpr std::string_view NAME = Questions[I].name;
  constexpr std::size_t SPACE = I == 0 ? 0 : 1;
  std::array<char, SPACE + NAME.size() + 1> head{};
  if (SPACE == 1) head[0] = ' ';
  for (std::size_t k = 0; k < NAME.size(); ++k) head[SPACE + k] = NAME[k];
  head.back() = '=';
  return head;
}();

// The room putFields needs: the longest line and the three bytes the last number may write past it.
constexpr std::size_t PUT_FIELDS_ROOM = FIELDS_LINE_BYTES + 3;

// Writes the line of fields of `r` at `p`, which has PUT_FIELDS_ROOM bytes; returns its end. Each head
// is a constant move, each value a shift and a mask of a word and one or two table moves.
template <std::size_t... I>
char* putFields(char* p, const PackedRecord& r, std::index_sequence<I...>) {
  const auto put = [&](auto index) {
    constexpr std::size_t i = decltype(index)::value;
    constexpr Field F = Questions[i].field;
    std::memcpy(p, FieldHead<i>.data(), FieldHead<i>.size());
    p += FieldHead<i>.size();
    p = putDecimal<static_cast<unsigned>(largestValue(F))>(p, record_words::fieldOf(r, F));
  };
  (put(std::integral_constant<std::size_t, I>{}), ...);
  *p++ = '\n';
  return p;
}

class Decoder {
 public:
  Decoder(OutputSink& output, OutputSink& errors, const DecodeOptions& options, std::span<char> outputBuffer)
      : out_(output, outputBuffer),
        messages_(out_, errors, options.errorEncoding, "mailcode-decode"),
        rule_(options.rule),
        suggest_(options.suggest),
        json_(options.json),
        quickCodes_(options.quickCodes),
        quickCodeCount_(options.quickCodeCount) {}

  // Decodes one code; `tooLong` says that `code` holds only the start of a longer line.
  void decode(std::string_view code, Place place, long number, bool tooLong);

  BufferedWriter& output() { return out_; }
  int finish();
  // Says that the input could not be read, and why.
  void readFailed(std::string_view reason);

 private:
  // Reads a code in the printed form that passes every check; false, with nothing done, for any other.
  bool decodeQuickly(std::string_view code);
  template <std::size_t... I>
  void writeFields(const MailRecord& record, std::index_sequence<I...>);
  void report(std::string_view code, Place place, long number, bool tooLong, const CodeCheck& check);
  void suggest(std::string_view code, Place place, long number);

  BufferedWriter out_;
  Messages messages_;
  CodeRule rule_;
  bool suggest_;
  bool json_;
  bool quickCodes_;
  std::size_t* quickCodeCount_;
  bool anyFailed_ = false;
};

void Decoder::decode(std::string_view code, Place place, long number, bool tooLong) {
  if (json_) {
    bool valid = false;
    const std::string line = decodeJsonLine(code, place, number, tooLong, rule_, suggest_, valid);
    out_.write(line);
    if (!line.empty() && !valid) anyFailed_ = true;
    return;
  }
  if (!tooLong && quickCodes_ && decodeQuickly(code)) return;
  MailRecord record;
  CodeCheck check = tooLong ? CodeCheck{} : readCode(code, record, rule_);
  // A line of nothing but white space separates codes; an argument is a code however it looks.
  if (!tooLong && place == Place::Line && check == CodeCheck{CodeError::WrongLength, 0}) return;
  // A code pasted among other words is read as if it stood alone, and reported so when it is wrong.
  if (!tooLong && !check.ok()) {
    if (const std::string_view words = findCodeWords(code); !words.empty()) {
      code = words;
      if (quickCodes_ && decodeQuickly(code)) return;
      check = readCode(code, record, rule_);
    }
  }
  if (!tooLong && check.ok()) {
    writeFields(record, std::make_index_sequence<QUESTION_COUNT>{});
  } else {
    anyFailed_ = true;
    report(code, place, number, tooLong, check);
    if (suggest_ && !tooLong) suggest(code, place, number);
  }
}

// WARNING: this function is performance-critical; please benchmark any changes you make to it.
bool Decoder::decodeQuickly(std::string_view code) {
  PackedRecord packed{};
  if (!readPrintedForm(code, packed) || !passesRecordChecks(packed)) return false;
  if (rule_ == CodeRule::Written && !checkWritten(packed.low).ok()) return false;
  // Straight into the output buffer where the line fits, which it does but near the buffer's end.
  constexpr auto fields = std::make_index_sequence<QUESTION_COUNT>{};
  if (char* at = out_.reserve(PUT_FIELDS_ROOM)) {
    out_.commit(putFields(at, packed, fields));
  } else {
    std::array<char, PUT_FIELDS_ROOM> line;
    const char* end = putFields(line.data(), packed, fields);
    out_.write({line.data(), static_cast<std::size_t>(end - line.data())});
  }
  if (quickCodeCount_ != nullptr) ++*quickCodeCount_;
  return true;
}

template <std::size_t... I>
void Decoder::writeFields(const MailRecord& record, std::index_sequence<I...>) {
  std::array<char, FIELDS_LINE_BYTES> line;
  char* p = line.data();
  // Each field in the table's order: its name, constant for each step, then its value.
  const auto put = [&](auto index) {
    constexpr Question Q = Questions[decltype(index)::value];
    if constexpr (decltype(index)::value != 0) *p++ = ' ';
    std::memcpy(p, Q.name.data(), Q.name.size());
    p += Q.name.size();
    *p++ = '=';
    p = writeDecimal(p, static_cast<std::uint32_t>(record.getField(Q.field)));
  };
  (put(std::integral_constant<std::size_t, I>{}), ...);
  *p++ = '\n';
  out_.write({line.data(), static_cast<std::size_t>(p - line.data())});
}

void Decoder::report(std::string_view code, Place place, long number, bool tooLong, const CodeCheck& check) {
  namespace t = decode_texts;
  const Encoding e = messages_.encoding();

  // The whole code as given, or the start of a line too long to read.
  const SafeText shown(code, e, tooLong);

  const Decimal where(number);
  // A line too long to read was never checked: it has no CodeReason, which only a failed check has.
  messages_.write({where.view(), (place == Place::Line ? t::line : t::argument).in(e),
                   tooLong ? t::lineTooLong.in(e) : CodeReason(check, e).view(), t::quoteStart.in(e), shown.view(),
                   texts::quoteEnd.in(e)});
}

// Only on standard error: a code near a rejected one is a guess, which the fields on standard output
// must never be taken from.
void Decoder::suggest(std::string_view code, Place place, long number) {
  namespace t = suggestion_texts;
  const Suggestions found = suggestCodes(code, rule_);
  const Encoding e = messages_.encoding();
  const Decimal where(number);
  const std::string_view at = (place == Place::Line ? decode_texts::line : decode_texts::argument).in(e);
  for (int i = 0; i < found.count; ++i) {
    const SuggestionWords words(found.shown[i], e);
    messages_.write(
        {where.view(), at, t::maybe.in(e), words.code(), t::changeStart.in(e), words.change(), t::changeEnd.in(e)});
  }
  if (found.more > 0)
    messages_.write({where.view(), at, t::moreHead.in(e), Decimal(found.more).view(), t::moreTail.in(e)});
}

int Decoder::finish() { return messages_.finish(anyFailed_ ? 1 : 0); }

void Decoder::readFailed(std::string_view reason) {
  anyFailed_ = true;
  messages_.writeFailure(texts::readFailed, reason);
}

// Decodes each line of `input`.
int decodeLines(InputSource& input, bool inputMayWait, Decoder& decoder) {
  return readEachLine(input, inputMayWait, decoder, [&](const LineReader& reader) {
    decoder.decode(reader.line(), Place::Line, reader.number(), reader.tooLong());
  });
}

}  // namespace

int runDecode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const DecodeOptions& options) {
  std::array<char, DEFAULT_OUTPUT_BYTES> defaultBuffer;
  const std::span<char> buffer = options.outputBuffer.empty() ? std::span<char>(defaultBuffer) : options.outputBuffer;
  Decoder decoder(output, errors, options, buffer);
  if (arguments.empty()) return decodeLines(input, options.inputMayWait, decoder);
  long number = 0;
  for (const char* argument : arguments) {
    decoder.decode(argument, Place::Argument, ++number, false);
    if (decoder.output().failed()) break;
  }
  return decoder.finish();
}

namespace {

std::string decodeUsage(Language language, Encoding encoding) {
  const HelpTexts& help = helpTexts(language);
  return filled(help.decode.in(encoding),
                {wrappedList(questionNames(), "  "), sharedOptionsHelp(help, encoding, help.errorStream)});
}

}  // namespace

const ProgramSpec DecodeProgram{.name = "mailcode-decode",
                                .usage = decodeUsage,
                                .takesOperands = true,
                                .takesAny = true,
                                .takesNoSuggest = true,
                                .takesJson = true,
                                .inputHint = &decode_texts::typeCodes};
