// The web page's way into the mail core: plain C functions over src/mail, compiled to WebAssembly.
//
// Strings go in and out as UTF-8. A text for the core goes into the one input buffer (mailcode_input),
// whose size is the decoder's line limit, and the call that reads it gets the text's size: a size above
// the buffer's says that the text did not fit, and the core reads nothing then. So no text, however long,
// is copied anywhere but into that buffer, and only as far as it reaches. A returned string lives in one
// static buffer until the next call that returns a string, which is all the page needs: it copies each
// one into JavaScript at once.
#include <emscripten/emscripten.h>
#include <algorithm>  // max, min
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>  // memcpy
#include <span>
#include <string>
#include <string_view>

#include "code_reader.h"
#include "code_reason.h"
#include "code_text.h"
#include "decimal.h"
#include "decode_json.h"
#include "line_reader.h"
#include "mail_record.h"
#include "number_reader.h"
#include "questions.h"
#include "streams.h"
#include "suggestion_words.h"
#include "suggestions.h"
#include "texts.h"

namespace {

constexpr int FIELD_COUNT = static_cast<int>(QUESTION_COUNT);

// Room for the longest string returned: five suggestions of about 120 bytes each and the count of more.
std::array<char, 1024> returned;

const char* give(std::string_view s) {
  const std::size_t n = std::min(s.size(), returned.size() - 1);
  std::memcpy(returned.data(), s.data(), n);
  returned[n] = '\0';
  return returned.data();
}

// A question without its line feed.
std::string_view line(const Text& t) {
  std::string_view s = t.utf8;
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

bool validField(int i) { return i >= 0 && i < FIELD_COUNT; }

// The page's texts come here: as much as the decoder keeps of a line. No answer that a field holds
// needs more, unless padded with over a thousand bytes of zeros or white space, which mailcode would
// still read and the page refuses.
std::array<char, LineReader::LINE_BYTES> input;

// The first `size` bytes of the input buffer, or false when `size` says that the text did not fit.
bool given(int size, std::string_view& text) {
  if (size < 0 || static_cast<std::size_t>(size) > input.size()) return false;
  text = {input.data(), static_cast<std::size_t>(size)};
  return true;
}

// One text, after a line end: what the dialogue reads from a line after the first, where a byte order
// mark is no white space.
class AnswerSource final : public InputSource {
 public:
  explicit AnswerSource(std::string_view text) : text_(text) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (!started_) {
      started_ = true;
      buffer[0] = '\n';
      return 1;
    }
    const std::size_t n = std::min(size, text_.size());
    std::memcpy(buffer, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view text_;
  bool started_ = false;
};

// Why the last text read was no code, as the page tells it apart: each of the decoder's reasons.
enum class Reason { None, Blank, TooLong, WrongLength, NotACodeCharacter, ChecksumMismatch, NotEncoded, NotWritten };

struct ReasonName {
  Reason reason;
  std::string_view name;
};
// Every reason the page may be given, named for its English hint; a blank text has none.
constexpr ReasonName ReasonNames[] = {
    {Reason::TooLong, "tooLong"},
    {Reason::WrongLength, "wrongLength"},
    {Reason::NotACodeCharacter, "notACodeCharacter"},
    {Reason::ChecksumMismatch, "checksumMismatch"},
    {Reason::NotEncoded, "notEncoded"},
    {Reason::NotWritten, "notWritten"},
};

constexpr std::size_t NAMES_BYTES = [] {
  std::size_t n = 0;
  for (const ReasonName& r : ReasonNames) n += r.name.size() + 1;
  return n;
}();
static_assert(NAMES_BYTES < std::tuple_size_v<decltype(returned)>, "the names fit the returned string");

constexpr Reason reasonOf(CodeError e) {
  switch (e) {
    case CodeError::None:
      return Reason::None;
    case CodeError::WrongLength:
      return Reason::WrongLength;
    case CodeError::NotACodeCharacter:
      return Reason::NotACodeCharacter;
    case CodeError::ChecksumMismatch:
      return Reason::ChecksumMismatch;
    case CodeError::NotEncoded:
      return Reason::NotEncoded;
    case CodeError::NotWritten:
      return Reason::NotWritten;
  }
  return Reason::None;
}

// The last text that mailcode_read was given.
MailRecord readRecord;
CodeCheck readCheck{CodeError::WrongLength, 0};
Reason readReason = Reason::Blank;
Suggestions readSuggestions;

}  // namespace

extern "C" {

// The number of fields, and each one's name (as mailcode-decode prints it), label and width in bits.
EMSCRIPTEN_KEEPALIVE int mailcode_field_count() { return FIELD_COUNT; }
EMSCRIPTEN_KEEPALIVE const char* mailcode_field_name(int i) { return give(validField(i) ? Questions[i].name : ""); }
EMSCRIPTEN_KEEPALIVE const char* mailcode_field_label(int i) {
  return give(validField(i) ? Questions[i].label.utf8 : "");
}
EMSCRIPTEN_KEEPALIVE int mailcode_field_width(int i) { return validField(i) ? Questions[i].field.width : 0; }

// Line `n` of field i's question: 0 is the question, and the purpose's menu entries follow as 1 to 5.
// Empty past the last line.
EMSCRIPTEN_KEEPALIVE const char* mailcode_question(int i, int n) {
  if (!validField(i) || n < 0 || static_cast<std::size_t>(n) >= Questions[i].lines.size()) return give("");
  return give(line(Questions[i].lines[static_cast<std::size_t>(n)]));
}

// Whether the dialogue asks field i in a mail of this purpose, by the dialogue's own rule.
EMSCRIPTEN_KEEPALIVE int mailcode_asks(int i, int purpose) {
  return validField(i) && isAsked(Questions[i].asked, purpose);
}

// The code of a new mail whose fields hold these values, in the order of Questions, as the dialogue
// prints it in UTF-8; a question that the purpose does not ask is the caller's 0, as in a new record.
// Empty when a value does not fit its field.
EMSCRIPTEN_KEEPALIVE const char* mailcode_encode(int purpose, int dungeon, int floor, int rescueText, int mailId,
                                                 int client, int target, int searchItem, int rewardType,
                                                 int rewardItem) {
  const int values[] = {purpose, dungeon, floor,      rescueText, mailId,
                        client,  target,  searchItem, rewardType, rewardItem};
  static_assert(std::size(values) == std::size(Questions));
  MailRecord record;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    const Field f = Questions[i].field;
    if (!fitsField(f, values[i])) return give("");
    record.setField(f, values[i]);
  }
  const auto code = utf8CodeText(record.encode());
  return give({code.data(), code.size()});
}

// Where the page writes a text for the core, and how many bytes fit there.
EMSCRIPTEN_KEEPALIVE char* mailcode_input() { return input.data(); }
EMSCRIPTEN_KEEPALIVE int mailcode_input_capacity() { return static_cast<int>(input.size()); }

// The value of the answer in the input buffer's first `size` bytes for field i, read as `mailcode`
// reads an answer (ASCII or full-width digits and sign, in UTF-8; ASCII white space and U+3000 around
// it): -1 unless it is one whole number from 0 to the largest that the field holds.
EMSCRIPTEN_KEEPALIVE int mailcode_answer(int i, int size) {
  std::string_view text;
  if (!validField(i) || !given(size, text)) return -1;
  AnswerSource source(text);
  std::array<char, 128> buffer;
  NumberReader reader(source, buffer);
  const NumberReader::Result r = reader.next();
  if (r.status != NumberReader::Status::Number || r.value < 0 || r.value >= (1 << Questions[i].field.width)) return -1;
  // A second word would answer the next question.
  return reader.next().status == NumberReader::Status::End ? r.value : -1;
}

// Reads the input buffer's first `size` bytes as mailcode-decode reads a line (UTF-8 or code page 932,
// white space ignored, the ASCII forms standing for their characters, a code among other words read as
// if it stood alone, only codes that an encoder writes, no more than its line limit): 1 when it is a
// valid code, else 0.
EMSCRIPTEN_KEEPALIVE int mailcode_read(int size) {
  readRecord = MailRecord();
  std::string_view text;
  readSuggestions = Suggestions();
  if (!given(size, text)) {
    readCheck = CodeCheck{};
    readReason = Reason::TooLong;
    return 0;
  }
  readCheck = readCode(text, readRecord);
  if (!readCheck.ok()) {
    if (const std::string_view words = findCodeWords(text); !words.empty()) {
      text = words;
      readCheck = readCode(text, readRecord);
    }
  }
  if (!readCheck.ok()) readSuggestions = suggestCodes(text);
  // The decoder passes over a line of nothing but white space.
  readReason = readCheck == CodeCheck{CodeError::WrongLength, 0} ? Reason::Blank : reasonOf(readCheck.error);
  return readCheck.ok();
}

// Field i of the last code read, valid or not; only meaningful after a 1 from mailcode_read.
EMSCRIPTEN_KEEPALIVE int mailcode_read_field(int i) {
  return validField(i) ? static_cast<int>(readRecord.getField(Questions[i].field)) : 0;
}

// Why the last text read was rejected, in mailcode-decode's words; empty when it was valid or blank.
EMSCRIPTEN_KEEPALIVE const char* mailcode_read_reason() {
  switch (readReason) {
    case Reason::None:
    case Reason::Blank:
      return give("");
    case Reason::TooLong:
      return give(texts::lineTooLong.utf8);
    case Reason::WrongLength:
    case Reason::NotACodeCharacter:
    case Reason::ChecksumMismatch:
    case Reason::NotEncoded:
    case Reason::NotWritten:
      break;
  }
  return give(CodeReason(readCheck, Encoding::Utf8).view());
}

// The name of that reason (see ReasonNames), or empty; with it the reason's number (the length found or
// the place of the bad character) and the name of the field that no encoder writes so, which is empty
// for the bits that no question writes.
EMSCRIPTEN_KEEPALIVE const char* mailcode_read_reason_name() {
  for (const ReasonName& r : ReasonNames)
    if (r.reason == readReason) return give(r.name);
  return give("");
}
EMSCRIPTEN_KEEPALIVE int mailcode_read_reason_number() { return readCheck.position; }
EMSCRIPTEN_KEEPALIVE const char* mailcode_read_reason_field() {
  for (int i = 0; i < FIELD_COUNT; ++i)
    if (readReason == Reason::NotWritten && Questions[i].field == readCheck.field) return mailcode_field_name(i);
  return give("");
}

// For a field that no encoder writes so: the value the code holds there, and the value an encoder
// writes there for the rest of the mail.
EMSCRIPTEN_KEEPALIVE int mailcode_read_reason_value() { return readCheck.value; }
EMSCRIPTEN_KEEPALIVE int mailcode_read_reason_expected() { return readCheck.expected; }

// The names of every reason, between spaces.
EMSCRIPTEN_KEEPALIVE const char* mailcode_reason_names() {
  std::array<char, NAMES_BYTES> names;
  std::size_t n = 0;
  for (const ReasonName& r : ReasonNames) {
    if (n > 0) names[n++] = ' ';
    std::memcpy(names.data() + n, r.name.data(), r.name.size());
    n += r.name.size();
  }
  return give({names.data(), n});
}

// The valid codes near the last code read, when it was rejected, likeliest first, as mailcode-decode
// words them: one a line, the code in its printed form, a tab and what was changed, e.g.
//   ０んけ０ケ　０た「＋きＬん　え０セんマ<TAB>3文字目 ケ→け
// and, when more were found than are given, a last line of a tab and "ほかに 4 件". Empty when the code
// was valid or nothing is near it. The change may quote a character of the input that is no code
// character, shown safely (a control character as \xHH).
EMSCRIPTEN_KEEPALIVE const char* mailcode_read_suggestions() {
  std::array<char, returned.size()> lines;
  std::size_t n = 0;
  const auto add = [&](std::string_view s) {
    const std::size_t k = std::min(s.size(), lines.size() - n);
    std::memcpy(lines.data() + n, s.data(), k);
    n += k;
  };
  for (int i = 0; i < readSuggestions.count; ++i) {
    const SuggestionWords words(readSuggestions.shown[i], Encoding::Utf8);
    add(words.code());
    add("\t");
    add(words.change());
    add("\n");
  }
  if (readSuggestions.more > 0) {
    add("\t");
    add(suggestion_texts::moreHead.utf8);
    add(Decimal(readSuggestions.more).view());
    add(suggestion_texts::moreTail.utf8);
  }
  return give({lines.data(), n});
}

// The word that the decoder puts before each suggestion, "もしかして", without its space.
EMSCRIPTEN_KEEPALIVE const char* mailcode_suggestions_head() {
  std::string_view s = suggestion_texts::maybe.utf8;
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return give(s);
}

// Where suggestion i of mailcode_read_suggestions differs from the text, counted among the code's 17
// characters from 0: bit n set when character n was put in or changed (both of a swap). A character
// that was one too many leaves no character changed; the place it was cut from is
// mailcode_read_suggestion_cut. 0 when there is no suggestion i.
EMSCRIPTEN_KEEPALIVE int mailcode_read_suggestion_marks(int i) {
  if (i < 0 || i >= readSuggestions.count) return 0;
  const Suggestion& s = readSuggestions.shown[static_cast<std::size_t>(i)];
  int marks = 0;
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[static_cast<std::size_t>(k)];
    switch (c.type) {
      case ChangeType::Replace:
      case ChangeType::Insert:
        marks |= 1 << c.position;
        break;
      case ChangeType::Swap:
        marks |= 3 << c.position;
        break;
      case ChangeType::Delete:
        break;
    }
  }
  return marks & ((1 << CODE_GROUPS) - 1);
}

// For a suggestion i that drops a character, the place in the code where it stood: before character n
// (17: after the last one). -1 for any other suggestion, or none.
EMSCRIPTEN_KEEPALIVE int mailcode_read_suggestion_cut(int i) {
  if (i < 0 || i >= readSuggestions.count) return -1;
  const Suggestion& s = readSuggestions.shown[static_cast<std::size_t>(i)];
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[static_cast<std::size_t>(k)];
    // The text's characters before it are the code's.
    if (c.type == ChangeType::Delete) return std::min<int>(c.position, CODE_GROUPS);
  }
  return -1;
}

// The answer for the input buffer's first `size` bytes as mailcode-decode --json gives it for an
// argument (a text too long for the buffer as a line too long to read), but from no line or argument:
// without "place" and "number", and without the words that name them in the message.
// {"valid":true,"found_in_text":false,"code":"...","fields":{...}} or {"valid":false,"found_in_text":...,
// "reason":"checksum","message":"...",...}, and with `suggest` not 0 a rejected text's "suggestions" and
// "more" too. The string lives until the next call of this function.
EMSCRIPTEN_KEEPALIVE const char* mailcode_decode_json(int size, int suggest) {
  static std::string answer;
  std::string_view text;
  const bool tooLong = !given(size, text);
  if (tooLong) text = {input.data(), input.size()};
  bool valid = false;
  answer = decodeJsonLine(text, Place::Argument, 0, tooLong, CodeRule::Written, suggest != 0, valid);
  if (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer.c_str();
}

}  // extern "C"
