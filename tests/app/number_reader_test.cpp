#include "number_reader.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "io/memory_streams.h"

namespace {

// Printable ASCII as it is, every other byte as \xHH.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// Reads one answer with `reader`, dropping the rest of the line after a bad one as the dialogue does, and
// appends its description to `out`: "12", "NaN(abc)", "Range(9999999999)", "End", "Failed"; with
// `lines`, its line after it: "12@3". False at the end of the input. `words` counts the answers read,
// good or bad.
bool traceOne(NumberReader& reader, std::string& out, bool lines, std::size_t* words) {
  const NumberReader::Result r = reader.next();
  if (words != nullptr && r.status != NumberReader::Status::End && r.status != NumberReader::Status::ReadFailed)
    ++*words;
  if (!out.empty()) out += ' ';
  const std::string at = lines ? "@" + std::to_string(reader.line()) : "";
  switch (r.status) {
    case NumberReader::Status::Number:
      out += std::to_string(r.value) + at;
      return true;
    case NumberReader::Status::End:
      out += "End";
      return false;
    case NumberReader::Status::ReadFailed:
      out += "Failed";
      return false;
    case NumberReader::Status::NotANumber:
      out += "NaN(";
      break;
    case NumberReader::Status::OutOfRange:
      out += "Range(";
      break;
  }
  reader.discardLine();
  const Snippet& snippet = reader.snippet();
  out += escaped(std::string(reinterpret_cast<const char*>(snippet.bytes.data()), snippet.size)) +
         (snippet.truncated ? "..." : "") + ")" + at;
  return true;
}

// Reads answers as traceOne() does until the end of the input, after the description `out`.
std::string traceRest(NumberReader& reader, std::string out, bool lines = false, std::size_t* words = nullptr) {
  for (int guard = 0; guard < 1000; ++guard)
    if (!traceOne(reader, out, lines, words)) return out;
  return out + " (no end)";
}

// The whole input described as traceRest() describes it. `quick` counts the answers read the quick way,
// `answers` all of them.
std::string trace(const std::string& input, std::size_t bufferSize, std::size_t chunk, bool lines = false,
                  std::size_t* quick = nullptr, std::size_t* answers = nullptr) {
  StringSource source(input, chunk);
  std::vector<char> buffer(bufferSize);
  NumberReader reader(source, buffer);
  std::size_t words = 0;
  std::string traced = traceRest(reader, "", lines, &words);
  if (quick != nullptr) *quick += words - reader.wordsByCharacter();
  if (answers != nullptr) *answers += words;
  return traced;
}

TEST(NumberReader, ReadsAsTraced) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string longGarbage(100000, 'x');
  static const Case kCases[] = {
      // plain answers
      {"several to a line", "0 5 3\n10", "0 5 3 10 End"},
      {"every ASCII space", " \t\n\v\f\r42", "42 End"},
      {"signs", "-7 +8 -0", "-7 8 0 End"},
      {"number then ideographic space",
       "7\xE3\x80\x80"
       "8",
       "7 8 End"},
      {"leading zeros", "000000000000000000000000000000000001", "1 End"},
      {"number at the very end", "12", "12 End"},
      {"empty input", "", "End"},
      {"only white space", "  \n\t\n", "End"},
      // range
      {"extremes", "2147483647 -2147483648", "2147483647 -2147483648 End"},
      {"one above", "2147483648\n1", "Range(2147483648) 1 End"},
      {"one below", "-2147483649 7\n1", "Range(-2147483649 7) 1 End"},
      {"many digits", std::string(300, '9') + "\n5", "Range(" + std::string(Snippet::CAPACITY, '9') + "...) 5 End"},
      // full-width forms, UTF-8
      {"full-width digits", "１２３ ９", "123 9 End"},
      {"mixed widths", "1２3", "123 End"},
      {"full-width signs", "－９ ＋１０", "-9 10 End"},
      {"ideographic space",
       "\xE3\x80\x80"
       "7"
       "\xE3\x80\x80",
       "7 End"},
      // full-width forms, code page 932
      {"cp932 digits", "\x82\x50\x82\x51 \x82\x58", "12 9 End"},
      {"cp932 signs", "\x81\x7C\x82\x53 \x81\x7B\x82\x4F", "-4 0 End"},
      {"cp932 ideographic space",
       "1\x81\x40"
       "2",
       "1 2 End"},
      // not numbers
      // not numbers: a word is bad as a whole
      {"letters after a number", "12abc\n5", "NaN(12abc) 5 End"},
      {"a sign inside a word", "5-3 4\n6", "NaN(5-3 4) 6 End"},
      {"decimal point", "2.5\n1", "NaN(2.5) 1 End"},
      {"thousands separator", "1,000\n1", "NaN(1,000) 1 End"},
      {"hexadecimal", "0x10\n1", "NaN(0x10) 1 End"},
      {"a typo for 10", "1o\n1", "NaN(1o) 1 End"},
      {"full-width digit then kana", "２あ\n1", "NaN(\\xEF\\xBC\\x92\\xE3\\x81\\x82) 1 End"},
      {"out of range and more", "99999999999x\n1", "NaN(99999999999x) 1 End"},
      {"sign alone at the end", "-", "NaN(-) End"},
      {"sign then space", "- 5\n6", "NaN(- 5) 6 End"},
      {"sign then line end", "+\n5", "NaN(+) 5 End"},
      {"carriage return of the line left out", "abc\r\n7", "NaN(abc) 7 End"},
      {"escape sequence", "\x1b[31m\n8", "NaN(\\x1B[31m) 8 End"},
      {"control and high bytes", "\x01\x7f\xff\n", "NaN(\\x01\\x7F\\xFF) End"},
      {"cut ideographic space", "\xE3\x80", "NaN(\\xE3\\x80) End"},
      {"cut full-width digit", "\xEF\xBC", "NaN(\\xEF\\xBC) End"},
      {"full-width colon is no digit", "\xEF\xBC\x9A", "NaN(\\xEF\\xBC\\x9A) End"},
      {"cp932 below zero", "\x82\x4E", "NaN(\\x82N) End"},
      {"cp932 above nine", "\x82\x59", "NaN(\\x82Y) End"},
      {"cp932 ideographic comma is no space",
       "1\x81\x41"
       "2\n3",
       "NaN(1\\x81A2) 3 End"},
      {"ideographic comma is no space",
       "1\xE3\x80\x81"
       "2\n3",
       "NaN(1\\xE3\\x80\\x812) 3 End"},
      {"long garbage line", longGarbage + "\n7", "NaN(" + std::string(Snippet::CAPACITY, 'x') + "...) 7 End"},
      {"exactly a snippet's bytes", std::string(Snippet::CAPACITY, 'y') + "\n",
       "NaN(" + std::string(Snippet::CAPACITY, 'y') + ") End"},
      {"a snippet's bytes and the line's carriage return", std::string(Snippet::CAPACITY, 'y') + "\r\n7",
       "NaN(" + std::string(Snippet::CAPACITY, 'y') + ") 7 End"},
      // line ends: LF, CR LF and a lone CR
      {"a lone carriage return ends the line", "x 5\r6", "NaN(x 5) 6 End"},
      {"a snippet's bytes and a carriage return, then more", std::string(Snippet::CAPACITY, 'y') + "\rz\n7",
       "NaN(" + std::string(Snippet::CAPACITY, 'y') + ") NaN(z) 7 End"},
      {"a snippet's bytes and a carriage return at the end", std::string(Snippet::CAPACITY, 'y') + "\r",
       "NaN(" + std::string(Snippet::CAPACITY, 'y') + ") End"},
      // a byte order mark: skipped at the very start only
      {"byte order mark first",
       "\xEF\xBB\xBF"
       "12 3",
       "12 3 End"},
      {"byte order mark alone", "\xEF\xBB\xBF", "End"},
      {"byte order mark later",
       "1 \xEF\xBB\xBF"
       "2",
       "1 NaN(\\xEF\\xBB\\xBF2) End"},
      {"byte order mark after a rejected line",
       "x\n\xEF\xBB\xBF"
       "2",
       "NaN(x) NaN(\\xEF\\xBB\\xBF2) End"},
      {"cut byte order mark",
       "\xEF\xBB"
       "5",
       "NaN(\\xEF\\xBB5) End"},
  };
  // The smallest buffer and one-byte reads split every multi-byte character across refills.
  struct Shape {
    std::size_t buffer, chunk;
  };
  static const Shape kShapes[] = {{3, 1}, {3, 1000}, {4, 2}, {7, 3}, {65536, 1 << 20}};
  for (const Case& c : kCases)
    for (const Shape& s : kShapes)
      EXPECT_EQ(trace(c.input, s.buffer, s.chunk), c.expected)
          << c.name << " (buffer " << s.buffer << ", reads of " << s.chunk << ")";
}

// Answers of every shape the reader tells apart: numbers at the edges of their lengths and of the range,
// signs alone and doubled, and digits mixed with other characters.
const std::string kAnswerShapes[] = {"0",
                                     "7",
                                     "-7",
                                     "+7",
                                     "-",
                                     "+",
                                     "--1",
                                     "+-1",
                                     "12",
                                     "1234567",
                                     "12345678",
                                     "123456789",
                                     "1234567890",
                                     "2147483647",
                                     "2147483648",
                                     "-2147483648",
                                     "-2147483649",
                                     "9999999999",
                                     "99999999999",
                                     "0000000000",
                                     "00000000001",
                                     "/",
                                     ":",
                                     "\x82\x4f",
                                     "1\x82\x50",
                                     "12345678\x82\x50",
                                     "123456789\x82\x50"};

TEST(NumberReader, ReadsAWordAtATimeAsByCharacter) {
  // With room in a large buffer most answers take the quick way, eight bytes at a time; a three-byte buffer never
  // has that room and reads every answer a character at a time. Both must read every shape alike: each
  // answer comes after a first one (which fills the buffer), with the edges of each byte class around it.
  const std::string leads[] = {"",         " ",    "\n",   "\r\n",  "\t\v\f", "       ", "        ",
                               "\x81\x40", "\x08", "\x0e", " \x1f", "!",      "\xa0"};
  const std::string ends[] = {
      "\n",   " ",        "\r\n",         "x",       "-", "/", ":", std::string(1, '\0'), "\x7f", "\x80",
      "\xff", "\x82\x50", "\xef\xbc\x91", "\x81\x40"};
  // The spaces at the end leave enough buffered behind each answer for the quick way.
  const std::string pad(80, ' ');
  std::size_t words = 0, quick = 0, slowQuick = 0;
  for (const std::string& lead : leads)
    for (const std::string& number : kAnswerShapes)
      for (const std::string& end : ends) {
        const std::string input = "1" + lead + number + end + std::string(30, ' ') + "5\n" + pad;
        const std::string expected = trace(input, 3, 1, true, &slowQuick);
        ASSERT_EQ(trace(input, 65536, 1 << 20, true, &quick, &words), expected) << "input \"" << escaped(input) << "\"";
      }
  EXPECT_EQ(slowQuick, 0u) << "a three-byte buffer has no room for the quick way";
  // Many of the answers are bad by design; of the rest, most must have gone the quick way.
  EXPECT_GT(quick, words / 3) << "of " << words << " answers, good or bad";
}

TEST(NumberReader, ReadsAcrossItsBlocksAsByCharacter) {
  // With plenty buffered the reader sorts the bytes ahead into classes a block at a time; an answer that
  // starts or ends near the edge of a block, or crosses it, must read as it does a character at a time.
  // The first answer opens a block at the start of the input; the run of spaces moves the second one
  // along it, so that each of its bytes in turn falls on the edge.
  const std::string leads[] = {"", " ", "\r\n", "\r", "\n\r", "\x81\x40", "!", "\xa0"};
  const std::string numbers[] = {"0",           "-7",          "+7",          "-",          "12",
                                 "12345678",    "123456789",   "1234567890",  "2147483647", "2147483648",
                                 "-2147483648", "-2147483649", "00000000001", "\x82\x4f",   "1\x82\x50"};
  const std::string ends[] = {"\n", " ", "x", "-", "\x80", "\x82\x50", "\xef\xbc\x91", "\x81\x40"};
  for (std::size_t shift = 40; shift < 66; ++shift)
    for (const std::string& lead : leads)
      for (const std::string& number : numbers)
        for (const std::string& end : ends) {
          const std::string input = "1" + std::string(shift, ' ') + lead + number + end + std::string(80, ' ') + "5\n";
          const std::string expected = trace(input, 3, 1, true);
          ASSERT_EQ(trace(input, 65536, 1 << 20, true), expected) << "input \"" << escaped(input) << "\"";
        }
}

// The whole input described as trace() describes it with lines, read as a batch reads it: the plain
// answers ahead as plainAhead() gives them, asking for a random number and taking a random number of
// them, and one answer by next() whenever none is ahead. `ahead` counts the answers taken from plainAhead(),
// `masked` the spans whose lines were counted from masks of 64 bytes. With Reads::HeldOnly, as for an
// input that may wait, plainAhead() must never read.
std::string traceAhead(const std::string& input, std::size_t bufferSize, std::size_t chunk, std::mt19937& rng,
                       NumberReader::Reads reads, std::size_t* ahead = nullptr, std::size_t* masked = nullptr) {
  StringSource source(input, chunk);
  std::vector<char> buffer(bufferSize);
  NumberReader reader(source, buffer);
  std::string out;
  struct Count {
    NumberReader& reader;
    std::size_t* masked;
    ~Count() {
      if (masked != nullptr) *masked += reader.spansByMasks();
    }
  } count{reader, masked};
  for (int guard = 0; guard < 1000; ++guard) {
    const std::size_t want = 1 + rng() % NumberReader::WANT_MOST;
    const std::size_t readsBefore = source.reads();
    const std::span<const std::int32_t> plain = reader.plainAhead(want, reads);
    if (reads == NumberReader::Reads::HeldOnly && source.reads() != readsBefore) {
      ADD_FAILURE() << "reading ahead within the buffer read the input";
      return out;
    }
    if (plain.empty()) {  // one answer the general way
      if (!traceOne(reader, out, true, nullptr)) return out;
      continue;
    }
    const std::size_t take = 1 + rng() % plain.size();
    const std::vector<std::int32_t> values(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(take));
    for (std::size_t i = 0; i < take; ++i) {
      reader.takePlain(1);
      if (!out.empty()) out += ' ';
      out += std::to_string(values[i]) + "@" + std::to_string(reader.line());
    }
    if (ahead != nullptr) *ahead += take;
  }
  return out + " (no end)";
}

TEST(NumberReader, PlainAnswersAheadReadAsNextReadsThem) {
  // A batch takes the plain answers ahead a window at a time, and next() reads whatever is not plain.
  // Mixed so, in any buffer and any reads, they must give every answer and every line as a character at
  // a time does: the words below come in random order, with every kind of white space and line end and
  // runs of spaces that carry them across the windows' edges.
  // Seven to ten digits, the ends of the range and just past them, leading zeros and a sign are the edges
  // of the digits' conversion.
  const std::string plain[] = {"0",          "7",           "12",         "255",        "65535", "-3",
                               "1234567",    "87654321",    "123456789",  "00000007",   "-0",    "+09",
                               "2147483647", "-2147483648", "2147483648", "-2147483649"};
  const std::string spaces[] = {
      " ", " ", " ", "\n", "\r\n", "\r", "\t", "\v\f", "\x81\x40", std::string(30, ' '), std::string(70, ' ')};
  std::mt19937 rng(20261225);
  std::size_t ahead = 0, heldAhead = 0, answers = 0, masked = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) {
      // Mostly plain answers, as a batch has them.
      input += rng() % 4 != 0 ? plain[rng() % std::size(plain)] : kAnswerShapes[rng() % std::size(kAnswerShapes)];
      input += spaces[rng() % std::size(spaces)];
    }
    // Every other input in blocks of many short answers and of answers far apart, so that the windows
    // read ahead at one go hold many answers or few.
    if (round % 2 == 1) {
      input.clear();
      for (int block = 0; block < 20; ++block) {
        const bool dense = rng() % 2 != 0;
        for (int i = 0; i < 40; ++i) input += dense ? "7 " : std::string(70, ' ') + "7\n";
      }
    }
    const std::string expected = trace(input, 3, 1, true, nullptr, &answers);
    static const std::size_t kBuffers[] = {72, 100, 200, 65536};
    const std::size_t buffer = kBuffers[rng() % std::size(kBuffers)];
    const std::size_t chunk = rng() % 3 == 0 ? 1 + rng() % 13 : std::size_t{1} << 20;
    // Against a buffer of three bytes, which counts every line a byte at a time.
    // Every third round only within the bytes held, as when the input may wait.
    const bool held = round % 3 == 2;
    ASSERT_EQ(traceAhead(input, buffer, chunk, rng, held ? NumberReader::Reads::HeldOnly : NumberReader::Reads::Input,
                         held ? &heldAhead : &ahead, &masked),
              expected)
        << "buffer " << buffer << ", reads of " << chunk << ", held only " << held << ", input \"" << escaped(input)
        << "\"";
  }
  EXPECT_GT(ahead, answers / 3) << "of " << answers << " answers, good or bad";
  EXPECT_GT(heldAhead, answers / 10) << "answers taken ahead from the bytes held";
  EXPECT_GT(masked, 1000u) << "spans of lines counted from masks";
}

TEST(NumberReader, CountsLines) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string wide(70, ' ');  // moves answers across the edges of the classified blocks
  static const Case kCases[] = {
      {"each kind of line end", "1\n2\r\n3\r4\n\n5", "1@1 2@2 3@3 4@4 5@6 End"},
      {"line ends before the first answer", "\r\n\r\n7", "7@3 End"},
      {"a bad answer's line, and the lines after it", "1\nx y\r\n3\r\r4", "1@1 NaN(x y)@2 3@3 4@5 End"},
      {"several answers to a line", "1 2\n3 4", "1@1 2@1 3@2 4@2 End"},
      {"far apart", "1" + wide + "\r\n" + wide + "2\r" + wide + "\n3" + wide + "\n\r\n4", "1@1 2@2 3@4 4@6 End"},
  };
  static const std::size_t kBuffers[] = {3, 7, 65536};
  for (const Case& c : kCases)
    for (std::size_t buffer : kBuffers)
      for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20})
        EXPECT_EQ(trace(c.input, buffer, chunk, true), c.expected) << c.name << " (buffer " << buffer << ")";
}

TEST(NumberReader, ReportsAFailedRead) {
  class FailingSource final : public InputSource {
   public:
    std::ptrdiff_t read(char* buffer, std::size_t size) override {
      if (done_) return -1;
      done_ = true;
      const std::string_view first = "12 x";
      const std::size_t n = std::min(size, first.size());
      first.copy(buffer, n);
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    bool done_ = false;
  } source;
  std::vector<char> buffer(64);
  NumberReader reader(source, buffer);
  EXPECT_EQ(traceRest(reader, ""), "12 NaN(x) Failed");
}

TEST(NumberReader, ReadsNoFurtherThanItMust) {
  // A terminal delivers a line at a time; the reader must answer from what it has, not wait for more.
  StringSource source("5\n6\n", 2);
  std::vector<char> buffer(64);
  NumberReader reader(source, buffer);
  EXPECT_EQ(reader.next().value, 5);
  EXPECT_EQ(source.consumed(), 2u);
  EXPECT_EQ(reader.next().value, 6);
  EXPECT_EQ(source.consumed(), 4u);
}

}  // namespace
