#include "encode_session.h"

#include <algorithm>  // max
#include <array>
#include <bit>       // countr_zero
#include <charconv>  // from_chars
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>  // errc
#include <type_traits>   // conditional_t, integral_constant
#include <utility>       // index_sequence
#include <vector>

#include "buffered_writer.h"
#include "byte_order.h"  // loadLittleEndian64
#include "characters.h"
#include "code_tables.h"  // CODE_TEXT_BYTES
#include "code_text.h"
#include "encode_json.h"
#include "encode_texts.h"
#include "line_items.h"  // Place
#include "line_reader.h"
#include "mail_record.h"
#include "messages.h"
#include "questions.h"
#include "record_words.h"
#include "safe_text.h"

namespace {

// The buffers when the caller gives none.
constexpr std::size_t DEFAULT_INPUT_BYTES = 16 * 1024;
constexpr std::size_t DEFAULT_OUTPUT_BYTES = 16 * 1024;

static_assert(std::size(Questions) <= 32, "one bit a field marks the names a mail has given");

// What is wrong with a word, if anything.
enum class WordError { None, NotNameValue, UnknownName, RepeatedName, BadValue };

// The value of `digits` if it is a decimal number from 0 to `largest`: ASCII digits only, no sign, no
// white space; leading zeros are allowed. -1 otherwise.
std::int32_t valueOf(std::string_view digits, std::int32_t largest) {
  // Unsigned, so that from_chars takes no minus sign; it takes no plus sign or white space either.
  std::uint32_t value = 0;
  const char* const end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc() || stop != end || value > static_cast<std::uint32_t>(largest)) return -1;
  return static_cast<std::int32_t>(value);
}

// The words of a line are separated by ASCII white space (its line end is gone already).
constexpr bool isSpace(char c) { return characters::isAsciiSpace(static_cast<unsigned char>(c)); }

class Encoder {
 public:
  Encoder(OutputSink& output, OutputSink& errors, const EncodeOptions& options, std::span<char> outputBuffer)
      : out_(output, outputBuffer),
        messages_(out_, errors, options.errorEncoding, "mailcode-encode"),
        outEncoding_(options.outputEncoding),
        json_(options.json),
        // A quick line writes its code at once; under --json every mail takes the usual way.
        quickLines_(options.quickLines && !options.json),
        quickLineCount_(options.quickLineCount) {}

  // A new mail, from line `number` or from the arguments (number 0): every field 0, no name given yet.
  void startMail(Place place, long number) {
    record_ = MailRecord();
    named_ = 0;
    rejected_ = false;
    place_ = place;
    number_ = number;
  }
  // Sets the field that `word` names; a wrong word rejects the mail with a message. After the first
  // wrong word the mail's further words are not looked at, so each mail gets one message at most.
  void addWord(std::string_view word, Place place, long number);
  // Writes the mail's code, unless the mail was rejected; under --json, its line of JSON either way.
  void endMail();

  // One mail of the words of `line`, or of the members of the JSON object on it; a blank line is no mail.
  void encodeLine(std::string_view line, long number);
  // Makes the mail of a quick line at the start of `rest` (LineReader::rest()), ending at an LF there,
  // and returns its size; NO_WHOLE_LINE, with nothing done, for any other line.
  std::size_t encodeWholeLine(std::string_view rest);
  void rejectLongLine(std::string_view start, long number);
  void readFailed(std::string_view reason);

  BufferedWriter& output() { return out_; }
  int finish() { return messages_.finish(anyFailed_ ? 1 : 0); }

 private:
  // Makes the mail of a quick line: one that names every field in the table's order, `name=value` one
  // space apart, with every value in its field. The line is `bytes`; or, IN_READ, their start up to an
  // LF, in bytes of quickRoom() at least, so that no field needs a check of the room left, and a value
  // longer than its word (leading zeros) sends the line the usual way. Returns the line's size;
  // NO_WHOLE_LINE, with nothing written, for any other line.
  template <bool IN_READ, std::size_t... I>
  std::size_t encodeQuickly(std::string_view bytes, std::index_sequence<I...>);
  // The code of `record`, made by encode(), and its line end, in code page 932 straight into the
  // output buffer when it has room.
  void writeCodeLine(const record_words::Words& record);
  WordError set(std::string_view word, const Question*& named);
  void report(WordError error, const Question* named, std::string_view word, Place place, long number);
  // The mail of the JSON object on `line`.
  void encodeJsonLine(std::string_view line, long number);
  // Tells why the mail of the `number`th line or argument was rejected, in `parts`, which end in a
  // line feed: on `errors`, or under --json kept for the mail's line, with its `reason` key.
  void say(std::string_view reason, long number, std::initializer_list<std::string_view> parts);
  // What the messages are written in: the error stream's encoding, or UTF-8 for JSON.
  Encoding messageEncoding() const { return json_ ? Encoding::Utf8 : messages_.encoding(); }

  BufferedWriter out_;
  Messages messages_;
  Encoding outEncoding_;
  bool json_;
  bool quickLines_;
  std::size_t* quickLineCount_;
  MailRecord record_;
  std::uint32_t named_ = 0;  // bit i: Questions[i] has been given
  bool rejected_ = false;
  bool anyFailed_ = false;
  // Under --json: where the mail came from, and why it was rejected.
  Place place_ = Place::Line;
  long number_ = 0;
  std::string_view reason_;
  std::string message_;
  std::vector<std::string> jsonWords_;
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
    const std::int32_t value = valueOf(word.substr(equals + 1), largestValue(named->field));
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
  if (json_) {
    if (rejected_) {
      out_.write(rejectedMailJson(place_, number_, reason_, message_));
    } else {
      Utf8CodeText utf8;
      const std::string_view code = codeIn(Encoding::Utf8, record_.encode(), utf8);
      out_.write(madeMailJson(place_, number_, record_, code));
    }
    return;
  }
  if (rejected_) return;
  Utf8CodeText utf8;
  out_.write(codeIn(outEncoding_, record_.encode(), utf8));
  out_.write(texts::lineFeed.in(outEncoding_));
}

// What comes before question I's value in a quick line: "purpose=", then " dungeon=" and so on, made
// from the table while compiling. As little-endian words, so that a name is matched by comparing eight
// bytes at a time: the first eight (or all of them, masked, when fewer) and the last eight.
struct NameWords {
  std::size_t size;
  std::uint64_t first;
  std::uint64_t firstMask;
  std::uint64_t last;  // 0 when `first` holds them all
};

template <std::size_t I>
constexpr NameWords nameWords() {
  constexpr std::string_view name = Questions[I].name;
  static_assert(name.size() + 2 <= 16, "two words hold a name, the space before it and its '='");
  std::array<char, 16> bytes{};
  std::size_t n = 0;
  if (I != 0) bytes[n++] = ' ';
  for (char c : name) bytes[n++] = c;
  bytes[n++] = '=';
  const auto word = [&](std::size_t from) {
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < 8 && from + k < n; ++k)
      w |= std::uint64_t{static_cast<unsigned char>(bytes[from + k])} << (8 * k);
    return w;
  };
  return {n, word(0), n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1, n > 8 ? word(n - 8) : 0};
}

// How many bytes of a value of field `f` a quick line reads as one word: four for a field below 1000,
// whose value has three digits at most but for leading zeros, eight for the others.
constexpr std::size_t valueWordBytes(Field f) { return largestValue(f) < 1000 ? 4 : 8; }

// Bytes enough for every name of a quick line and a word of each value after it.
template <std::size_t... I>
constexpr std::size_t quickRoom(std::index_sequence<I...>) {
  return ((nameWords<I>().size + valueWordBytes(Questions[I].field)) + ...);
}

// The eight bytes at `p`, the first one lowest.
inline std::uint64_t wordAt(const char* p) { return loadLittleEndian64(reinterpret_cast<const unsigned char*>(p)); }

// The four or eight bytes at `p` as a Word, the first one lowest.
template <class Word>
Word wordOf(const char* p) {
  if constexpr (sizeof(Word) == 8) {
    return wordAt(p);
  } else {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
}

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101;

// The digits from `p` on, a byte at a time, for a value with more of them than a word shows (leading
// zeros): true, with `p` past them and their `value`, when there is one and the value is at most
// `largest`. The value stops there, so it cannot overflow.
bool digitByDigit(const char*& p, const char* end, std::uint32_t largest, std::uint64_t& value) {
  const char* const first = p;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p) {
    value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    if (value > largest) return false;
  }
  return p != first;
}

// WARNING: this function is performance-critical; please benchmark any changes you make to it.
template <bool IN_READ, std::size_t... I>
std::size_t Encoder::encodeQuickly(std::string_view bytes, std::index_sequence<I...>) {
  // Eight bytes at least, so that the last eight can be loaded as a word.
  if (bytes.size() < 8) return NO_WHOLE_LINE;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // The record as bits 0 to 63 and 64 to 119, each field put in place with constant shifts; as a new
  // MailRecord starts, with `kind` 5.
  std::uint64_t low = std::uint64_t{KIND} << field::kind.firstBit;
  std::uint64_t high = 0;
  static_assert(field::kind.firstBit + field::kind.width <= 64);
  // Each word in turn, its name a constant of its step, until one is not as the table has it.
  const auto take = [&](auto index) {
    constexpr std::size_t INDEX = decltype(index)::value;
    constexpr Question Q = Questions[INDEX];
    static constexpr NameWords N = nameWords<INDEX>();
    const auto nameAt = [](const char* at) {
      if constexpr (N.size > 8)
        return ((wordAt(at) ^ N.first) | (wordAt(at + N.size - 8) ^ N.last)) == 0;
      else
        return ((wordAt(at) ^ N.first) & N.firstMask) == 0;
    };
    // The value's first bytes as one word. Near the end of the bytes, their last ones are loaded and
    // shifted down, so that zero bytes follow the value; a word's loads stay inside.
    constexpr std::uint32_t LARGEST = static_cast<std::uint32_t>(largestValue(Q.field));
    constexpr std::size_t WORD = valueWordBytes(Q.field);
    static_assert(N.size + WORD >= 8, "quickRoom() covers the name's eight-byte load");
    using Word = std::conditional_t<WORD == 4, std::uint32_t, std::uint64_t>;
    constexpr Word EACH = static_cast<Word>(EACH_BYTE);
    const std::size_t left = static_cast<std::size_t>(end - p);
    Word bytes;
    if (IN_READ || left >= N.size + WORD) [[likely]] {
      if (!nameAt(p)) return false;
      bytes = wordOf<Word>(p + N.size);
    } else {
      // The name, eight bytes for its loads and a byte of the value at least.
      if (left < std::max(N.size + 1, std::size_t{8}) || !nameAt(p)) return false;
      bytes = wordOf<Word>(end - WORD) >> (8 * (WORD - (left - N.size)));
    }
    p += N.size;
    // Each byte of x is a digit's value if it is one. A byte above 9 gets its top bit from x + 0x76; a
    // carry out of one byte can only follow a byte that is no digit, so the first byte marked is the
    // first that is none. The digits are moved to the top bytes of the word, the first (most
    // significant) one lowest among them and the last in the top byte, with zero bytes below as
    // leading zeros; then joined pairwise: 2 and 4 (and 8) at a time.
    const Word x = bytes ^ static_cast<Word>('0' * EACH);
    const Word stops = (x | (x + 0x76 * EACH)) & (0x80 * EACH);
    std::uint64_t value = 0;
    if (stops != 0) [[likely]] {
      const unsigned digitBits = static_cast<unsigned>(std::countr_zero(stops)) & ~7u;
      if (digitBits == 0) return false;
      // Only the digits are left in the word, each at most 9.
      Word v = x << (8 * WORD - digitBits);
      v = (v * (10 * 256 + 1)) >> 8;
      v = ((v & static_cast<Word>(0x00FF00FF00FF00FF)) * (100 * 65536 + 1)) >> 16;
      if constexpr (WORD == 8) v = ((v & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
      if (v > LARGEST) return false;
      value = v;
      p += digitBits / 8;
    } else if (IN_READ || !digitByDigit(p, end, LARGEST, value)) {
      // Every byte of the word a digit: leading zeros, or too large a value.
      return false;
    }
    constexpr int FIRST = Q.field.firstBit;
    if constexpr (FIRST >= 64) {
      high |= value << (FIRST - 64);
    } else {
      low |= value << FIRST;
      if constexpr (FIRST + Q.field.width > 64) high |= value >> (64 - FIRST);
    }
    return true;
  };
  if (!(take(std::integral_constant<std::size_t, I>{}) && ...)) return NO_WHOLE_LINE;
  if constexpr (IN_READ) {
    if (p == end || *p != '\n') return NO_WHOLE_LINE;
  } else {
    if (p != end) return NO_WHOLE_LINE;
  }
  const record_words::Words record = record_words::encoded({low, high});
  if (outEncoding_ == Encoding::Cp932) {
    writeCodeLine(record);
  } else {
    record_words::store(record_.bits, record);
    rejected_ = false;
    endMail();
  }
  if (quickLineCount_ != nullptr) ++*quickLineCount_;
  return static_cast<std::size_t>(p - bytes.data());
}

std::size_t Encoder::encodeWholeLine(std::string_view rest) {
  constexpr auto FIELDS = std::make_index_sequence<QUESTION_COUNT>{};
  // Near the end of a read, the line goes the usual way.
  if (!quickLines_ || rest.size() < quickRoom(FIELDS)) return NO_WHOLE_LINE;
  return encodeQuickly<true>(rest, FIELDS);
}

void Encoder::writeCodeLine(const record_words::Words& record) {
  static_assert(texts::lineFeed.cp932.size() == 1);
  constexpr std::size_t SIZE = CODE_TEXT_BYTES + 1;
  // One place to render, so that the rendering is inlined: the buffer, or when it is full a line here.
  std::array<char, SIZE> codeLine;
  char* const room = out_.reserve(SIZE);
  char* const at = room != nullptr ? room : codeLine.data();
  record_words::render(at, record);
  at[CODE_TEXT_BYTES] = texts::lineFeed.cp932[0];
  if (room != nullptr)
    out_.commit(room + SIZE);
  else
    out_.write({codeLine.data(), SIZE});
}

void Encoder::encodeLine(std::string_view line, long number) {
  if (isJsonLine(line)) return encodeJsonLine(line, number);
  if (quickLines_ && encodeQuickly<false>(line, std::make_index_sequence<QUESTION_COUNT>{}) != NO_WHOLE_LINE) return;
  bool started = false;
  for (std::size_t i = 0; i < line.size();) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    if (!started) {
      startMail(Place::Line, number);
      started = true;
    }
    addWord(line.substr(i, end - i), Place::Line, number);
    i = end;
  }
  if (started) endMail();
}

void Encoder::encodeJsonLine(std::string_view line, long number) {
  startMail(Place::Line, number);
  if (jsonObjectWords(line, jsonWords_)) {
    for (const std::string& word : jsonWords_) addWord(word, Place::Line, number);
  } else {
    namespace t = encode_texts;
    const Encoding e = messageEncoding();
    rejected_ = true;
    anyFailed_ = true;
    const Decimal where(number);
    const SafeText shown(line, e);
    say("not_json", number,
        {where.view(), t::line.in(e), t::notJsonObject.in(e), t::quoteStart.in(e), shown.view(),
         texts::quoteEnd.in(e)});
  }
  endMail();
}

void Encoder::say(std::string_view reason, long number, std::initializer_list<std::string_view> parts) {
  if (!json_) return messages_.write(parts);
  reason_ = reason;
  number_ = number;
  message_.clear();
  for (std::string_view part : parts) message_ += part;
  if (!message_.empty() && message_.back() == '\n') message_.pop_back();
}

void Encoder::report(WordError error, const Question* named, std::string_view word, Place place, long number) {
  namespace t = encode_texts;
  const Encoding e = messageEncoding();
  const Decimal where(number);
  const std::string_view placeText = (place == Place::Line ? t::line : t::argument).in(e);
  const SafeText shown(word, e);
  const std::string_view quoteStart = t::quoteStart.in(e);
  const std::string_view quoteEnd = texts::quoteEnd.in(e);
  switch (error) {
    case WordError::BadValue: {
      const Decimal largest(largestValue(named->field));
      say("range", number,
          {where.view(), placeText, named->name, t::rangeHead.in(e), largest.view(), t::rangeTail.in(e), quoteStart,
           shown.view(), quoteEnd});
      return;
    }
    case WordError::NotNameValue:
    case WordError::UnknownName:
    case WordError::RepeatedName: {
      const Text& reason = error == WordError::NotNameValue  ? t::notNameValue
                           : error == WordError::UnknownName ? t::unknownName
                                                             : t::repeatedName;
      const std::string_view key = error == WordError::NotNameValue  ? "not_name_value"
                                   : error == WordError::UnknownName ? "unknown_name"
                                                                     : "repeated_name";
      say(key, number, {where.view(), placeText, reason.in(e), quoteStart, shown.view(), quoteEnd});
      return;
    }
    case WordError::None:
      return;
  }
}

void Encoder::rejectLongLine(std::string_view start, long number) {
  namespace t = encode_texts;
  anyFailed_ = true;
  const Encoding e = messageEncoding();
  const Decimal where(number);
  const SafeText shown(start, e, /*cut=*/true);
  say("too_long", number,
      {where.view(), t::line.in(e), t::lineTooLong.in(e), t::quoteStart.in(e), shown.view(), texts::quoteEnd.in(e)});
  if (json_) out_.write(rejectedMailJson(Place::Line, number, reason_, message_));
}

void Encoder::readFailed(std::string_view reason) {
  anyFailed_ = true;
  messages_.writeFailure(texts::readFailed, reason);
}

int encodeLines(InputSource& input, std::span<char> inputBuffer, bool inputMayWait, Encoder& encoder) {
  const auto take = [&](const LineReader& reader) {
    if (reader.tooLong())
      encoder.rejectLongLine(reader.line(), reader.number());
    else
      encoder.encodeLine(reader.line(), reader.number());
  };
  // A quick line is found in the read as it is parsed, its end with it.
  const auto takeWhole = [&](std::string_view rest) { return encoder.encodeWholeLine(rest); };
  if (readLines(input, inputBuffer, encoder.output(), inputMayWait, take, takeWhole) == LineReader::Status::ReadFailed)
    encoder.readFailed(input.failure());
  return encoder.finish();
}

}  // namespace

int runEncode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const EncodeOptions& options) {
  std::array<char, DEFAULT_OUTPUT_BYTES> defaultBuffer;
  const std::span<char> buffer = options.outputBuffer.empty() ? std::span<char>(defaultBuffer) : options.outputBuffer;
  Encoder encoder(output, errors, options, buffer);
  if (arguments.empty()) {
    std::array<char, DEFAULT_INPUT_BYTES> defaultInput;
    const std::span<char> inputBuffer =
        options.inputBuffer.empty() ? std::span<char>(defaultInput) : options.inputBuffer;
    return encodeLines(input, inputBuffer, options.inputMayWait, encoder);
  }
  encoder.startMail(Place::Argument, 0);
  long number = 0;
  for (const char* argument : arguments) encoder.addWord(argument, Place::Argument, ++number);
  encoder.endMail();
  return encoder.finish();
}

namespace {

std::string encodeUsage(Language language, Encoding encoding) {
  std::vector<std::string> ranges;
  for (const Question& q : Questions)
    ranges.push_back(std::string(q.name) + " 0-" + std::to_string(largestValue(q.field)));
  const HelpTexts& help = helpTexts(language);
  return filled(help.encode.in(encoding),
                {wrappedList(ranges, "  "), sharedOptionsHelp(help, encoding, help.bothStreams)});
}

}  // namespace

const ProgramSpec EncodeProgram{.name = "mailcode-encode",
                                .usage = encodeUsage,
                                .takesOperands = true,
                                .takesJson = true,
                                .inputHint = &encode_texts::typeMails};
