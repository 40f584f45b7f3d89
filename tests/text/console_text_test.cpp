#include "console_text.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// UTF-16 as hexadecimal units, so that a failure shows what differs.
std::string hex(const std::u16string& units) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  for (char16_t u : units) {
    if (!s.empty()) s += ' ';
    for (int shift = 12; shift >= 0; shift -= 4) s += digits[u >> shift & 0xF];
  }
  return s;
}

// Writes `pieces` one after the other through one ConsoleOutput; returns all it handed on, and the
// count of bytes it holds at the end.
struct Written {
  std::u16string units;
  std::size_t held = 0;
};

Written writeAll(const std::vector<std::string_view>& pieces) {
  ConsoleOutput output;
  Written w;
  for (std::string_view piece : pieces) {
    const bool ok = output.write(piece, [&](const char16_t* units, std::size_t count) {
      w.units.append(units, count);
      return true;
    });
    EXPECT_TRUE(ok);
  }
  w.held = output.held();
  return w;
}

struct OutputCase {
  const char* name;
  std::string_view utf8;
  std::u16string utf16;
  std::size_t held;  // bytes of a character cut off at the end
};

const OutputCase kOutputCases[] = {
    {"ASCII with line ends", "ab\n\tc\n", u"ab\n\tc\n", 0},
    {"two, three and four bytes", "\xC3\xA9\xEF\xBC\x90\xE3\x80\x80\xF0\x9F\x98\x80", u"\u00E9\uFF10\u3000\U0001F600",
     0},
    {"a code as the dialogue writes it", "\xEF\xBC\x90\xE3\x82\x93\xE3\x81\x91\n", u"\uFF10\u3093\u3051\n", 0},
    {"cut after two of three bytes", "a\xE3\x81", u"a", 2},
    {"cut after one of four bytes", "a\xF0", u"a", 1},
    {"cut after three of four bytes", "\xF0\x9F\x98", u"", 3},
    {"a byte that begins nothing",
     "a\xFF"
     "b",
     u"a\uFFFDb", 0},
    {"a lone continuation byte",
     "\x80"
     "a",
     u"\uFFFDa", 0},
    {"a sequence broken off",
     "\xE3\x81"
     "a\xE3",
     u"\uFFFD\uFFFDa", 1},
    {"an overlong form", "\xC0\xAF\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 0},
    {"a surrogate in UTF-8",
     "\xED\xA0\x80"
     "a",
     u"\uFFFD\uFFFD\uFFFDa", 0},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 0},
};

// The same text gives the same UTF-16 however the writes split it: a character cut at the end of one
// write is finished by the next, and broken bytes are replaced alike.
TEST(ConsoleOutput, ConvertsAlikeHoweverTheWritesSplitTheText) {
  for (const OutputCase& c : kOutputCases) {
    const Written whole = writeAll({c.utf8});
    EXPECT_EQ(hex(whole.units), hex(c.utf16)) << c.name;
    EXPECT_EQ(whole.held, c.held) << c.name;
    for (std::size_t at = 0; at <= c.utf8.size(); ++at) {
      const Written split = writeAll({c.utf8.substr(0, at), c.utf8.substr(at)});
      EXPECT_EQ(hex(split.units), hex(c.utf16)) << c.name << ", split at " << at;
      EXPECT_EQ(split.held, c.held) << c.name << ", split at " << at;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.utf8.size(); ++i) bytes.push_back(c.utf8.substr(i, 1));
    const Written single = writeAll(bytes);
    EXPECT_EQ(hex(single.units), hex(c.utf16)) << c.name << ", a byte at a time";
    EXPECT_EQ(single.held, c.held) << c.name << ", a byte at a time";
  }
}

// A long write goes out in pieces the console takes at once, none ending inside a pair of surrogates.
TEST(ConsoleOutput, LongTextGoesInPiecesThatEndBetweenCharacters) {
  std::string utf8;
  std::u16string expected;
  for (int i = 0; i < 3000; ++i) {
    utf8 += "a\xEF\xBC\x90\xF0\x9F\x98\x80\xC3\xA9";
    expected += u"a\uFF10\U0001F600\u00E9";
  }
  ConsoleOutput output;
  std::u16string got;
  std::size_t pieces = 0;
  ASSERT_TRUE(output.write(utf8, [&](const char16_t* units, std::size_t count) {
    ++pieces;
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, ConsoleOutput::PIECE);
    EXPECT_FALSE(console_text::isHighSurrogate(units[count - 1])) << "piece " << pieces;
    got.append(units, count);
    return true;
  }));
  EXPECT_GT(pieces, expected.size() / ConsoleOutput::PIECE);
  EXPECT_TRUE(got == expected);
}

TEST(ConsoleOutput, StopsAtAFailedWrite) {
  const std::string utf8(ConsoleOutput::PIECE * 3, 'x');
  ConsoleOutput output;
  int calls = 0;
  EXPECT_FALSE(output.write(utf8, [&](const char16_t*, std::size_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

// A console in line mode, as ReadConsoleW gives it: at most `most` units a read and never past the
// end of a line; 0 once everything typed is read.
class TypedLines {
 public:
  explicit TypedLines(std::u16string typed) : typed_(std::move(typed)) {}
  std::ptrdiff_t operator()(char16_t* units, std::size_t most) {
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, ConsoleInput::PIECE);
    const std::size_t lineEnd = std::min(typed_.find(u'\n', at_), typed_.size() - 1) + 1;
    const std::size_t n = std::min(most, lineEnd - at_);
    std::copy_n(typed_.data() + at_, n, units);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::u16string typed_;
  std::size_t at_ = 0;
};

// Reads until a read returns 0 (then twice more, which must return 0 too) or a failure; every read
// gives at most `size` bytes.
std::string readAll(ConsoleInput& input, TypedLines& console, std::size_t size) {
  std::string got;
  std::vector<char> buffer(size);
  for (int reads = 0; reads < 10000; ++reads) {
    const std::ptrdiff_t n = input.read(buffer.data(), size, console);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, static_cast<std::ptrdiff_t>(size));
    if (n <= 0) {
      EXPECT_EQ(input.read(buffer.data(), size, console), 0) << "the end stays the end";
      EXPECT_EQ(input.read(buffer.data(), size, console), 0) << "the end stays the end";
      return got;
    }
    got.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ADD_FAILURE() << "no end of input";
  return got;
}

struct InputCase {
  const char* name;
  std::u16string typed;
  std::string_view utf8;  // everything read before the end of input
};

const InputCase kInputCases[] = {
    {"full-width digits and signs", u"\uFF12\r\n\u3000\uFF11\uFF12\r\n\uFF0B\uFF11\uFF15\uFF10\r\n",
     "\xEF\xBC\x92\r\n\xE3\x80\x80\xEF\xBC\x91\xEF\xBC\x92\r\n\xEF\xBC\x8B\xEF\xBC\x91\xEF\xBC\x95\xEF\xBC\x90\r\n"},
    {"two, three and four bytes", u"a\u00E9\uFF10\U0001F600z\r\n", "a\xC3\xA9\xEF\xBC\x90\xF0\x9F\x98\x80z\r\n"},
    {"lone surrogates",
     u"\xD83D"
     "a\xDE00\xD83D\r\n\xD83D",
     "\xEF\xBF\xBD"
     "a\xEF\xBF\xBD\xEF\xBF\xBD\r\n\xEF\xBF\xBD"},
    {"Ctrl-Z and Enter first", u"\x1A\r\n12\r\n", ""},
    {"Ctrl-Z and Enter after a line", u"12\r\n\x1A\r\n34\r\n", "12\r\n"},
    {"Ctrl-Z after a line of wide characters", u"\uFF11\uFF12\n\x1A\n", "\xEF\xBC\x91\xEF\xBC\x92\n"},
    {"Ctrl-Z inside a line is a character", u"ab\x1A\r\n\x1A\r\n", "ab\x1A\r\n"},
    {"Ctrl-Z without Enter", u"7\n\x1A", "7\n"},
};

// Whatever the size of the reads, the same UTF-8 arrives, and Ctrl-Z at the start of a line ends it.
TEST(ConsoleInput, ReadsAlikeIntoReadsOfAnySize) {
  for (const InputCase& c : kInputCases) {
    for (std::size_t size : {1, 2, 3, 4, 5, 7, 16, 4096}) {
      ConsoleInput input;
      TypedLines console(c.typed);
      EXPECT_EQ(readAll(input, console, size), c.utf8) << c.name << ", reads of " << size;
    }
  }
}

// More typed than one read asks for comes in several reads, all of it, in order.
TEST(ConsoleInput, LongLineComesInPieces) {
  std::u16string typed;
  std::string utf8;
  for (int i = 0; i < 2000; ++i) {
    typed += u"\uFF19\U0001F600 ";
    utf8 += "\xEF\xBC\x99\xF0\x9F\x98\x80 ";
  }
  typed += u"\r\n";
  utf8 += "\r\n";
  ConsoleInput input;
  TypedLines console(typed);
  EXPECT_TRUE(readAll(input, console, 64 * 1024) == utf8);
}

TEST(ConsoleInput, PassesAFailedReadOn) {
  ConsoleInput input;
  char buffer[16];
  EXPECT_EQ(input.read(buffer, sizeof buffer, [](char16_t*, std::size_t) { return std::ptrdiff_t{-1}; }), -1);
}

}  // namespace
