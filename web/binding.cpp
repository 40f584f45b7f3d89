// The web page's way into the mail core: plain C functions over src/mail, compiled to WebAssembly.
//
// Strings go in and out as UTF-8. A returned string lives in one static buffer until the next call that
// returns a string, which is all the page needs: it copies each one into JavaScript at once.
#include <emscripten/emscripten.h>

#include <algorithm>  // max, min
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>  // memcpy
#include <span>
#include <string_view>

#include "code_reader.h"
#include "code_reason.h"
#include "code_text.h"
#include "mail_record.h"
#include "questions.h"
#include "texts.h"

namespace {

constexpr int FIELD_COUNT = static_cast<int>(QUESTION_COUNT);

std::array<char, 512> returned;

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

// The last code that mailcode_read was given.
MailRecord readRecord;
CodeCheck readCheck{CodeError::WrongLength, 0};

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
EMSCRIPTEN_KEEPALIVE int mailcode_asks(int i, int purpose) { return validField(i) && isAsked(Questions[i].asked, purpose); }

// The code of a new mail whose fields hold these values, in the order of Questions, as the dialogue
// prints it in UTF-8; a question that the purpose does not ask is the caller's 0, as in a new record.
// Empty when a value does not fit its field.
EMSCRIPTEN_KEEPALIVE const char* mailcode_encode(int purpose, int dungeon, int floor, int rescueText, int mailId,
                                                 int client, int target, int searchItem, int rewardType,
                                                 int rewardItem) {
  const int values[] = {purpose, dungeon, floor, rescueText, mailId, client, target, searchItem, rewardType, rewardItem};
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

// Reads the `size` bytes at `text` as mailcode-decode reads a code (UTF-8 or code page 932, white space
// ignored, the ASCII forms standing for their characters, only codes that an encoder writes): 1 when it
// is valid, else 0.
EMSCRIPTEN_KEEPALIVE int mailcode_read(const char* text, int size) {
  readRecord = MailRecord();
  readCheck = readCode({text, static_cast<std::size_t>(std::max(size, 0))}, readRecord);
  return readCheck.ok();
}

// Field i of the last code read, valid or not; only meaningful after a 1 from mailcode_read.
EMSCRIPTEN_KEEPALIVE int mailcode_read_field(int i) {
  return validField(i) ? static_cast<int>(readRecord.getField(Questions[i].field)) : 0;
}

// Why the last code read was rejected, in mailcode-decode's words; empty when it was valid.
EMSCRIPTEN_KEEPALIVE const char* mailcode_read_reason() {
  return give(readCheck.ok() ? std::string_view() : CodeReason(readCheck, Encoding::Utf8).view());
}

}  // extern "C"
