// The dialogue fuzz target's judge: the checks of a run's output and messages, and a plain model of the
// dialogue that says what a run must have given. Built without the fuzzer's coverage instrumentation:
// it only judges, and its comparisons would otherwise steer the fuzzer and take much of every run.
#include "dialogue_model.h"

#include <iconv.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code_tables.h"
#include "mail_record.h"
#include "printable_ranges.h"
#include "questions.h"  // the question texts, not their order: the model keeps its own

namespace dialogue_model {

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "dialogue_fuzz: %s", what);
  if (!detail.empty()) {
    std::fprintf(stderr, " [");
    for (unsigned char c : detail) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    std::fprintf(stderr, "]");
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

void check(bool ok, const char* what, std::string_view detail) {
  if (!ok) fail(what, detail);
}

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return false;
      cp = cp << 6 | (b(k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

bool validCp932(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      ++i;
      continue;
    }
    if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) || i + 1 >= s.size()) return false;
    const auto t = static_cast<unsigned char>(s[i + 1]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    i += 2;
  }
  return true;
}

std::vector<std::string_view> questionLines(Encoding e) {
  std::vector<std::string_view> lines;
  for (auto q : {std::span<const Text>(question_lines::purpose), std::span<const Text>(question_lines::dungeon),
                 std::span<const Text>(question_lines::floor), std::span<const Text>(question_lines::rescueText),
                 std::span<const Text>(question_lines::mailId), std::span<const Text>(question_lines::client),
                 std::span<const Text>(question_lines::target), std::span<const Text>(question_lines::searchItem),
                 std::span<const Text>(question_lines::rewardType), std::span<const Text>(question_lines::rewardItem),
                 std::span<const Text>(question_lines::goOn)})
    for (const Text& t : q) lines.push_back(t.in(e).substr(0, t.in(e).size() - 1));  // without the line feed
  return lines;
}

// The 17 values of a code line, or nothing when the line is not a well-formed code.
std::optional<std::array<int, CODE_GROUPS>> parseCode(std::string_view line, Encoding e) {
  const std::size_t width = e == Encoding::Utf8 ? UTF8_CHAR_BYTES : 2;
  if (line.size() != (CODE_GROUPS + 2) * width) return std::nullopt;
  std::array<int, CODE_GROUPS> values{};
  int j = 0;
  for (std::size_t pos = 0; pos < CODE_GROUPS + 2; ++pos) {
    const std::string_view c = line.substr(pos * width, width);
    const bool separatorHere = pos == 5 || pos == 13;
    if (c == (e == Encoding::Utf8 ? CodeSeparatorUtf8 : CodeSeparator)) {
      if (!separatorHere) return std::nullopt;
      continue;
    }
    if (separatorHere) return std::nullopt;
    int v = -1;
    if (e == Encoding::Cp932) {
      v = codeValueOf(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]));
    } else {
      for (int k = 0; k < 128 && v < 0; ++k)
        if (CodeAlphabetUtf8.substr(k * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES) == c) v = k;
    }
    if (v < 0) return std::nullopt;
    values[j++] = v;
  }
  return values;
}

// A printed code must be one that encode() can have made: its record, read back from the groups (bit
// 119 is never written, so 0), must already be normalized and carry its checksum, so re-encoding it
// gives the same code.
void checkCodeIsEncoded(const std::array<int, CODE_GROUPS>& values, std::string_view line) {
  MailRecord record;
  record.bits.fill(0);
  for (int j = 0; j < CODE_GROUPS; ++j) record.setField(7 * GroupOrder[j], 7, values[j]);
  const auto before = record.bits;
  record.encode();
  check(record.bits == before, "a printed code is not normalized or has a wrong checksum", line);
}

std::vector<OutLine> checkOutput(std::string_view out, bool failed, Encoding e) {
  check(e == Encoding::Utf8 ? validUtf8(out) || failed : validCp932(out) || failed,
        "standard output is not valid in its encoding", out.substr(0, 200));
  std::string banner;
  for (const Text& t : texts::banner) banner += t.in(e);
  if (failed && out.size() < banner.size()) {
    check(banner.starts_with(out), "standard output does not begin with the banner", out);
    return {};
  }
  check(out.starts_with(banner), "standard output does not begin with the banner", out.substr(0, 200));
  out.remove_prefix(banner.size());

  const std::vector<std::string_view> questions = questionLines(e);
  const int rewardItemLine = static_cast<int>(questions.size()) - 2;
  const int goOnLine = static_cast<int>(questions.size()) - 1;
  std::vector<OutLine> lines;
  while (!out.empty()) {
    const std::size_t lf = out.find('\n');
    if (lf == std::string_view::npos) {
      check(failed, "standard output ends inside a line", out);
      break;  // a block cut short by the failed write
    }
    const std::string_view line = out.substr(0, lf);
    out.remove_prefix(lf + 1);
    OutLine parsed{-1, {}};
    for (std::size_t q = 0; q < questions.size() && parsed.question < 0; ++q)
      if (line == questions[q]) parsed.question = static_cast<int>(q);
    if (parsed.question < 0) {
      const auto code = parseCode(line, e);
      check(code.has_value(), "a line of standard output is neither a question nor a code", line);
      check(!lines.empty() && lines.back().question == rewardItemLine,
            "a code that does not follow the reward-item question", line);
      checkCodeIsEncoded(*code, line);
      parsed.code = *code;
    } else if (!lines.empty() && lines.back().question == -1) {
      check(parsed.question == goOnLine, "a code not followed by the question whether to go on", line);
    }
    lines.push_back(parsed);
  }
  return lines;
}

// The class of `c` for a message, by a plain walk through the generated table (the program searches
// it by halves).
printable::Class classOfCodePoint(char32_t c) {
  for (const printable::Range& r : printable::kRanges)
    if (c >= r.first && c <= r.last) return r.kind;
  return printable::Class::Escaped;
}

// Whether the code page 932 double-byte character lead:trail shows as itself, by the same kind of walk.
bool shownCp932(unsigned char lead, unsigned char trail) {
  const unsigned code = lead << 8 | trail;
  for (const printable::DoubleByteRange& r : printable::kCp932Ranges)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

// The length of the well-formed UTF-8 character at s[i] and its code point, or 0.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
  const std::string_view rest = s.substr(i);
  for (std::size_t n = 1; n <= 4 && n <= rest.size(); ++n)
    if (validUtf8(rest.substr(0, n))) {
      const auto b = [&](std::size_t k) { return static_cast<unsigned char>(rest[k]); };
      cp = n == 1   ? b(0)
           : n == 2 ? (b(0) & 0x1F) << 6 | (b(1) & 0x3F)
           : n == 3 ? (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)
                    : (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
      return n;
    }
  return 0;
}

// `utf8` in code page 932 by the system's conversion, or nothing when it has no such character: one
// that only converts one way (〜 to ～) is not code page 932's.
std::optional<std::string> cp932Of(std::string_view utf8) {
  static const iconv_t to = iconv_open("CP932", "UTF-8");
  static const iconv_t back = iconv_open("UTF-8", "CP932");
  const auto convert = [](iconv_t cd, std::string_view in) -> std::optional<std::string> {
    std::array<char, 16> out{};
    char* ip = const_cast<char*>(in.data());
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return std::nullopt;
    return std::string(out.data(), static_cast<std::size_t>(op - out.data()));
  };
  const std::optional<std::string> cp932 = convert(to, utf8);
  if (!cp932 || convert(back, *cp932) != std::string(utf8)) return std::nullopt;
  return cp932;
}

// UTF-8 text in encoding `e`.
std::string inEncoding(std::string_view utf8, Encoding e) {
  if (e == Encoding::Utf8) return std::string(utf8);
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = utf8At(utf8, i, cp);
    out += cp932Of(utf8.substr(i, n)).value();
    i += n;
  }
  return out;
}

// A bad answer as a message must show it into a stream in encoding `e`. The reader keeps its first 256
// bytes; of those, the first 64 characters are shown, never part of one, then "..." when there was more,
// and how many characters more: "(ほか<n>文字)", or "(ほか<n>文字以上)" when the answer went on past the
// bytes kept. Text that is printable in the answer's own encoding (UTF-8 if it is that, else code page
// 932) shows as it is where the stream has that encoding, and UTF-8 on a code page 932 stream as code
// page 932 where it has the character; a combining mark only after a shown character other than a
// space, a backslash doubled, and every other byte as \xHH.
std::string shownAnswer(std::string_view answer, Encoding e) {
  const bool cut = answer.size() > 256;
  std::string_view bytes = answer.substr(0, 256);
  // UTF-8 if it is, but for a character that the cut leaves incomplete.
  bool utf8 = validUtf8(bytes);
  for (std::size_t drop = 1; !utf8 && cut && drop <= 3 && drop <= bytes.size(); ++drop) {
    const std::string_view tail = bytes.substr(bytes.size() - drop);
    const auto lead = static_cast<unsigned char>(tail[0]);
    const std::size_t needs = lead >= 0xF0 && lead <= 0xF4   ? 4
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                                                             : 0;
    bool continuations = true;
    for (std::size_t k = 1; k < tail.size(); ++k) continuations &= (static_cast<unsigned char>(tail[k]) & 0xC0) == 0x80;
    if (needs > drop && continuations && validUtf8(bytes.substr(0, bytes.size() - drop))) {
      bytes = bytes.substr(0, bytes.size() - drop);
      utf8 = true;
    }
  }
  std::vector<std::string> shown;  // each character as the message shows it
  const auto hex = [](std::string_view part) {
    std::string h;
    for (unsigned char c : part) {
      char x[5];
      std::snprintf(x, sizeof x, "\\x%02X", c);
      h += x;
    }
    return h;
  };
  bool afterBase = false;  // whether a combining mark here has a shown base under it
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      afterBase = c > 0x20 && c < 0x7F;
      shown.push_back(c == '\\'               ? "\\\\"
                      : c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                              : hex(bytes.substr(i, 1)));
      ++i;
    } else if (utf8) {
      char32_t cp = 0;
      const std::size_t n = utf8At(bytes, i, cp);
      const std::string_view character = bytes.substr(i, n);
      i += n;
      if (e == Encoding::Cp932) {
        // A half-width katakana, or a double byte that code page 932 shows.
        const std::optional<std::string> converted = cp932Of(character);
        const bool shows =
            converted && ((converted->size() == 1 && static_cast<unsigned char>((*converted)[0]) >= 0xA1 &&
                           static_cast<unsigned char>((*converted)[0]) <= 0xDF) ||
                          (converted->size() == 2 && shownCp932(static_cast<unsigned char>((*converted)[0]),
                                                                static_cast<unsigned char>((*converted)[1]))));
        shown.push_back(shows ? *converted : hex(character));
        afterBase = false;
        continue;
      }
      const printable::Class kind = classOfCodePoint(cp);
      const bool passes = kind == printable::Class::Base || kind == printable::Class::Space ||
                          (kind == printable::Class::Mark && afterBase);
      shown.push_back(passes ? std::string(character) : hex(character));
      afterBase = passes && kind != printable::Class::Space;
    } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 == bytes.size()) {
        if (!cut) shown.push_back(hex(bytes.substr(i, 1)));  // a character cut off is no character
        ++i;
        continue;
      }
      const auto t = static_cast<unsigned char>(bytes[i + 1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
        shown.push_back(e == Encoding::Cp932 && shownCp932(c, t) ? std::string(bytes.substr(i, 2))
                                                                 : hex(bytes.substr(i, 2)));
        i += 2;
      } else {
        shown.push_back(hex(bytes.substr(i, 1)));
        ++i;
      }
    } else {
      shown.push_back(e == Encoding::Cp932 && c >= 0xA1 && c <= 0xDF ? std::string(1, static_cast<char>(c))
                                                                     : hex(bytes.substr(i, 1)));
      ++i;
    }
  }
  std::string out;
  for (std::size_t k = 0; k < shown.size() && k < 64; ++k) out += shown[k];
  const std::size_t more = shown.size() > 64 ? shown.size() - 64 : 0;
  if (more > 0 || cut) out += "...";
  if (more > 0) out += inEncoding("(ほか" + std::to_string(more) + (cut ? "文字以上)" : "文字)"), e);
  return out;
}

std::vector<std::string> checkErrors(std::string_view err, Encoding e) {
  for (unsigned char c : err)
    check(c == '\t' || c == '\n' || (c >= 0x20 && c != 0x7F), "a control byte in the messages", err);
  check(e == Encoding::Utf8 ? validUtf8(err) : validCp932(err), "messages not valid in their encoding", err);
  const std::string_view prefix = "mailcode: ";
  std::vector<std::string> lines;
  while (!err.empty()) {
    const std::size_t lf = err.find('\n');
    check(lf != std::string_view::npos, "a message without its line feed", err);
    const std::string_view line = err.substr(0, lf + 1);
    err.remove_prefix(lf + 1);
    check(line.starts_with(prefix), "a message that does not name the program", line);
    lines.emplace_back(line);
  }
  return lines;
}

// A plain model of the whole dialogue, written apart from the streaming reader: it sees the input in one
// piece and says which question lines, codes and messages must come, and the exit status.
class ModelReader {
 public:
  enum Kind { Number, NotANumber, OutOfRange, End };
  ModelReader(std::string_view input) : in_(input) {
    if (in_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte order mark at the very start
  }

  // The next answer; for a bad one, `answer` is its word and the rest of its line, which goes too.
  // `line` is the line its word begins on.
  Kind next(std::int32_t& value, std::string_view& answer, int& line) {
    while (std::size_t n = spaceAt(pos_)) pos_ += n;
    line = lineAt(pos_);
    if (pos_ == in_.size()) return End;
    // A word runs to the next white space; it is a number only if all of it is one.
    const std::size_t start = pos_;
    std::size_t end = start;
    while (end < in_.size() && spaceAt(end) == 0) ++end;
    std::size_t p = start;
    bool negative = false;
    p += signAt(p, negative);
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    int digit = 0;
    while (std::size_t n = digitAt(p, digit)) {
      p += n;
      anyDigit = true;
      magnitude = std::min(magnitude * 10 + digit, std::int64_t{1} << 40);
    }
    const std::int64_t limit = std::int64_t{1} << 31;
    if (anyDigit && p == end && magnitude <= (negative ? limit : limit - 1)) {
      value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
      pos_ = end;
      return Number;
    }
    // The line ends at its first CR or LF, which goes with it.
    std::size_t lineEnd = start;
    while (lineEnd < in_.size() && in_[lineEnd] != '\n' && in_[lineEnd] != '\r') ++lineEnd;
    answer = in_.substr(start, lineEnd - start);
    pos_ = std::min(lineEnd + 1, in_.size());
    return anyDigit && p == end ? OutOfRange : NotANumber;
  }

 private:
  // Lines end at LF, CR LF and a lone CR.
  int lineAt(std::size_t pos) const {
    int line = 1;
    for (std::size_t i = 0; i < pos; ++i)
      if (in_[i] == '\r' || (in_[i] == '\n' && (i == 0 || in_[i - 1] != '\r'))) ++line;
    return line;
  }
  bool at(std::size_t pos, std::string_view s) const { return in_.substr(pos).starts_with(s); }
  std::size_t spaceAt(std::size_t pos) const {
    if (pos < in_.size() && std::string_view(" \t\n\v\f\r").find(in_[pos]) != std::string_view::npos) return 1;
    return at(pos, "\xE3\x80\x80") ? 3 : at(pos, "\x81\x40") ? 2 : 0;
  }
  std::size_t signAt(std::size_t pos, bool& negative) const {
    struct Sign {
      std::string_view form;
      bool minus;
    };
    static constexpr Sign signs[] = {
        {"+", false},          {"-", true}, {"\x81\x7B", false}, {"\x81\x7C", true}, {"\xEF\xBC\x8B", false},
        {"\xEF\xBC\x8D", true}};
    for (const Sign& sign : signs)
      if (at(pos, sign.form)) {
        negative = sign.minus;
        return sign.form.size();
      }
    return 0;
  }
  std::size_t digitAt(std::size_t pos, int& digit) const {
    for (int d = 0; d < 10; ++d) {
      const char ascii[] = {static_cast<char>('0' + d), 0};
      const char cp932[] = {'\x82', static_cast<char>(0x4F + d), 0};
      const char utf8[] = {'\xEF', '\xBC', static_cast<char>(0x90 + d), 0};
      for (const char* form : {ascii, cp932, utf8})
        if (at(pos, form)) {
          digit = d;
          return std::strlen(form);
        }
    }
    return 0;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

// The names messages give the questions, as the users know them.
namespace labels {
inline constexpr Text purpose = text<"目的">, dungeon = text<"ダンジョン番号">, floor = text<"階層">,
                      rescueText = text<"救助の文面">, mailId = text<"メールの識別ID">, client = text<"依頼主">,
                      target = text<"対象ポケモン">, searchItem = text<"捜索するアイテム">,
                      rewardType = text<"お礼の種類">, rewardItem = text<"お礼アイテム">, goOn = text<"続ける？">;
}  // namespace labels

std::string message(Encoding, std::initializer_list<std::string_view> parts) {
  std::string m = "mailcode: ";
  for (std::string_view part : parts) m += part;
  return m;
}

// Question lines are numbered as in questionLines(): the purpose question is lines 0 to 5, then one line
// each for dungeon 6, floor 7, rescue text 8, mail ID 9, client 10, target 11, search item 12, reward type
// 13, reward item 14 and the question whether to go on 15. Messages come in encoding `e`; a read error
// where the input ends when `readError`.
Expected model(std::string_view input, Encoding e, bool readError) {
  Expected x;
  ModelReader reader(input);
  MailRecord record;
  enum Asked { Got, Ended, Failed };
  const auto ask = [&](int firstLine, int lines, const Text& label, std::int32_t& value, int& at) {
    for (;;) {
      for (int i = 0; i < lines; ++i) x.out.push_back({firstLine + i, {}});
      std::string_view answer;
      const ModelReader::Kind kind = reader.next(value, answer, at);
      if (kind == ModelReader::Number) return Got;
      if (kind == ModelReader::End) return readError ? Failed : Ended;
      x.status = 1;
      const std::string line = std::to_string(at);
      x.err.push_back(message(e, {line, texts::line.in(e), label.in(e), ": ",
                                  (kind == ModelReader::OutOfRange ? texts::outOfRange : texts::notANumber).in(e),
                                  shownAnswer(answer, e), texts::quoteEnd.in(e)}));
    }
  };
  const auto readFailed = [&] {
    x.err.push_back(message(e, {texts::readFailed.in(e), ": unknown reason\n"}));
    x.status = 1;
    return x;
  };
  struct Question {
    int line, firstBit, width;
    const Text& label;
  };
  for (;;) {
    std::int32_t purpose = 0;
    int at = 0;
    const Asked first = ask(0, 6, labels::purpose, purpose, at);
    if (first == Ended) return x;
    if (first == Failed) return readFailed();
    std::vector<Question> questions = {{0, 12, 3, labels::purpose}, {6, 87, 7, labels::dungeon},
                                       {7, 94, 7, labels::floor},   {8, 63, 8, labels::rescueText},
                                       {9, 71, 16, labels::mailId}, {10, 19, 9, labels::client}};
    if (purpose == 2 || purpose == 3) questions.push_back({11, 28, 9, labels::target});
    if (purpose > 2) questions.push_back({12, 37, 8, labels::searchItem});
    questions.push_back({13, 45, 4, labels::rewardType});
    questions.push_back({14, 49, 8, labels::rewardItem});
    for (const Question& q : questions) {
      std::int32_t value = purpose;
      if (q.firstBit != 12) {
        const Asked got = ask(q.line, 1, q.label, value, at);
        if (got == Failed) return readFailed();
        if (got == Ended) {
          x.err.push_back(message(e, {texts::inputEndedEarly.in(e)}));
          x.status = 1;
          return x;
        }
      }
      const std::int64_t most = (std::int64_t{1} << q.width) - 1;
      if (value < 0 || value > most)
        x.err.push_back(message(e, {std::to_string(at), texts::line.in(e), q.label.in(e), ": ", std::to_string(value),
                                    texts::notInField.in(e), std::to_string(most), texts::notInFieldWrite.in(e),
                                    std::to_string(value & most), texts::notInFieldEnd.in(e)}));
      record.setField(q.firstBit, q.width, value);
      if (q.firstBit == 12) record.setField(15, 4, 0);
    }
    const CodeText& code = record.encode();
    const auto values = parseCode({code.data(), CODE_TEXT_BYTES}, Encoding::Cp932);
    check(values.has_value(), "the model's own code does not parse");
    x.out.push_back({-1, *values});
    std::int32_t goOn = 0;
    const Asked last = ask(15, 1, labels::goOn, goOn, at);
    if (last == Failed) return readFailed();
    if (last == Ended || goOn == 0) return x;
  }
}

std::string describe(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l;
  return s;
}

}  // namespace dialogue_model
