/*
 * Turns one piece of input into one line of JSON. decodeJsonLine reads the code with readCode and,
 * if that fails, tries again on code words found inside the text. It then builds either the valid
 * object with the decoded fields, or the invalid one with the reason, the message and, if asked
 * for, the suggestions. The key functions before it turn enum values into fixed strings that do
 * not depend on the wording of the message.
 */
#include "decode_json.h"

#include <nlohmann/json.hpp>

#include "code_reason.h"
#include "code_text.h"
#include "decimal.h"
#include "decode_texts.h"
#include "mail_record.h"
#include "questions.h"
#include "safe_text.h"
#include "suggestion_words.h"
#include "suggestions.h"

namespace {

// Objects keep their keys in the order they were set: the fields in the questions' order.
using Json = nlohmann::ordered_json;

// A stable name for each reason a code is rejected, for programs to test against.
std::string_view reasonKey(const CodeCheck& check) {
  // There is no default, so that a compiler can warn about an error left out. What breaks out of
  // the switch is reported as `record`.
  switch (check.error) {
    case CodeError::WrongLength:
      return "length";
    case CodeError::NotACodeCharacter:
      return "character";
    case CodeError::ChecksumMismatch:
      return "checksum";
    case CodeError::NotWritten:
      // unset57 has a reason of its own, and decodeJsonLine uses the same test to leave out
      // `field`, `value` and `expected`: the two must agree.
      return check.field == field::unset57 ? "unused_bits" : "fields";
    case CodeError::NotEncoded:
    case CodeError::None:
      break;
  }
  return "record";
}

std::string_view slipKey(SlipKind kind) {
  switch (kind) {
    case SlipKind::OtherScript:
      return "other_script";
    case SlipKind::LookAlike:
      return "look_alike";
    case SlipKind::Swap:
      return "swap";
    case SlipKind::TwoSlips:
      return "two_slips";
    case SlipKind::LeftOutOrExtra:
      return "left_out_or_extra";
    case SlipKind::AnyOne:
      break;
  }
  return "any_one";
}

std::string_view changeKey(ChangeType type) {
  switch (type) {
    case ChangeType::Replace:
      return "replace";
    case ChangeType::Swap:
      return "swap";
    case ChangeType::Insert:
      return "insert";
    case ChangeType::Delete:
      break;
  }
  return "delete";
}

// `value` is an index into the alphabet, and multiplying finds its bytes only because the
// characters there all take UTF8_CHAR_BYTES: value 2 starts at byte 2 * UTF8_CHAR_BYTES.
std::string codeCharacter(int value) {
  return std::string(CodeAlphabetUtf8.substr(static_cast<std::size_t>(value) * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES));
}

std::string printed(const CodeValues& values) {
  const Utf8CodeText utf8 = utf8CodeText(codeTextOf(values));
  return std::string(utf8.data(), utf8.size());
}

std::string_view nameOf(Field f) {
  for (const Question& q : Questions)
    if (q.field == f) return q.name;
  return {};
}

// What was changed to reach a suggestion; positions count from 1, as the messages' "<n>文字目".
Json changesOf(const Suggestion& s) {
  Json changes = Json::array();
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[k];
    Json change = {{"type", changeKey(c.type)}, {"position", c.position + 1}};
    // A swap gets neither `from` nor `to`, only its position; an insertion has no `from` and a
    // deletion no `to`.
    if (c.type == ChangeType::Replace || c.type == ChangeType::Delete)
      change["from"] = shownCharacter(c.from, Encoding::Utf8).view();
    if (c.type == ChangeType::Replace || c.type == ChangeType::Insert) change["to"] = codeCharacter(c.to);
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace

std::string decodeJsonLine(std::string_view code, Place place, long number, bool tooLong, CodeRule rule, bool suggest,
                           bool& valid) {
  valid = false;
  MailRecord record;
  // A line that is too long is not read at all, so `check` tells nothing about it and the tests
  // below ask tooLong as well.
  CodeCheck check = tooLong ? CodeCheck{} : readCode(code, record, rule);
  // For WrongLength, position holds the number of characters, so this is a line where none were
  // counted: it gives an empty string and no JSON, while such an argument is still reported.
  if (!tooLong && place == Place::Line && check == CodeCheck{CodeError::WrongLength, 0}) return {};
  bool foundInText = false;
  if (!tooLong && !check.ok()) {
    if (const std::string_view words = findCodeWords(code); !words.empty()) {
      // From here on the message, its quote and the suggestions are about the words found, not the
      // whole text; found_in_text stays true even if they fail too.
      code = words;
      foundInText = true;
      check = readCode(code, record, rule);
    }
  }
  Json line = Json::object();
  // Number 0 means that there is no place to tell, here and in the message below.
  if (number != 0) line = {{"place", place == Place::Line ? "line" : "argument"}, {"number", number}};
  if (!tooLong && check.ok()) {
    valid = true;
    CodeValues values;
    parseCode(code, values);
    Json fields = Json::object();
    for (const Question& q : Questions) fields[std::string(q.name)] = record.getField(q.field);
    line["valid"] = true;
    line["found_in_text"] = foundInText;
    line["code"] = printed(values);
    line["fields"] = std::move(fields);
  } else {
    namespace t = decode_texts;
    constexpr Encoding e = Encoding::Utf8;
    // The message as the plain output writes it on standard error, after the program's name.
    std::string message;
    if (number != 0) {
      message = Decimal(number).view();
      message += (place == Place::Line ? t::line : t::argument).in(e);
    }
    message += tooLong ? t::lineTooLong.in(e) : CodeReason(check, e).view();
    message += t::quoteStart.in(e);
    message += SafeText(code, e, tooLong).view();
    message += texts::quoteEnd.in(e);
    message.pop_back();  // the line feed that ends the message line
    line["valid"] = false;
    line["found_in_text"] = foundInText;
    line["reason"] = tooLong ? "too_long" : reasonKey(check);
    line["message"] = std::move(message);
    if (!tooLong) {
      if (check.error == CodeError::NotACodeCharacter) line["position"] = check.position;
      // The same member as above, but here a count of characters rather than a place.
      if (check.error == CodeError::WrongLength) line["characters"] = check.position;
      if (check.error == CodeError::NotWritten && check.field != field::unset57) {
        line["field"] = nameOf(check.field);
        line["value"] = check.value;
        line["expected"] = check.expected;
      }
    }
    // Without `suggest` both keys are missing; with it and nothing found, `suggestions` is an
    // empty array.
    if (suggest && !tooLong) {
      const Suggestions found = suggestCodes(code, rule);
      Json suggestions = Json::array();
      for (int i = 0; i < found.count; ++i) {
        const Suggestion& s = found.shown[i];
        suggestions.push_back({{"code", printed(s.code)}, {"kind", slipKey(s.kind)}, {"changes", changesOf(s)}});
      }
      line["suggestions"] = std::move(suggestions);
      line["more"] = found.more;
    }
  }
  // Every string above is UTF-8 already (the input only through SafeText); a byte that were not would
  // be replaced rather than thrown on.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}
