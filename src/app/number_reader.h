// NumberReader: takes decimal answers one at a time from an input stream.
//
// An answer is a word: a run of characters between white space or the ends of the input. It is a number
// only if all of it is an optional sign and decimal digits; otherwise all of it is a bad answer, and a
// UTF-8 byte order mark at the very start of the input is skipped. Each kind of character may come in
// ASCII or full-width, typed in UTF-8 or code page 932, so an answer typed with a Japanese input method
// reads as the number it shows:
//   white space  ASCII space, \t \n \v \f \r, and U+3000 (UTF-8 E3 80 80, code page 932 81 40)
//   sign         + - and U+FF0B U+FF0D (EF BC 8B / 81 7B, EF BC 8D / 81 7C)
//   digits       0-9 and U+FF10..U+FF19 (EF BC 90..99 / 82 4F..82 58), mixed freely
// The reader streams through a fixed buffer: memory stays the same whatever the input.
#pragma once

#include <array>
#include <bit>  // countr_zero
#include <cstddef>
#include <cstdint>  // SIZE_MAX
#include <span>
#include <string_view>

#include "byte_order.h"
#include "compiler.h"
#include "safe_text.h"  // Snippet
#include "streams.h"

class NumberReader {
 public:
  enum class Status {
    Number,      // value holds the number
    NotANumber,  // no digit followed the optional sign
    OutOfRange,  // the number lies outside the signed 32-bit range
    End,         // the input ended before anything but white space
    ReadFailed,  // the input could not be read; the source's failure() tells why
  };
  struct Result {
    Status status;
    std::int32_t value;
  };

  // The reader refills `buffer` from `source`; it needs at least 3 bytes, the longest character.
  NumberReader(InputSource& source, std::span<char> buffer);

  // WARNING: this function is performance-critical; please benchmark any changes you make to it.
  MAILCODE_ALWAYS_INLINE Result next() {
    recording_ = false;
    Result r;
    if (nextQuick(r)) return r;
    return nextSlow();
  }

  // The plain answers ahead of the read position, for a caller that takes many in a row when the input
  // cannot wait: ASCII digits with an optional + or -, in the signed 32-bit range, after ASCII white
  // space and before it. At least `want` of them (`want` at most WANT_MOST), unless one comes first that
  // is not plain, or that the windows cannot show as one: an answer of more than ten digits, a sign on a
  // window's last byte but one, the last bytes of the input, any answer before next() has read the first
  // or with a buffer too small for a window. What is not given here, next() reads the general way. None
  // are taken until takePlain(). With Reads::Input this may read the input for more bytes; with
  // Reads::HeldOnly it looks only at the bytes already buffered, for an input that may wait, where a
  // read must not come before the texts of the answers already held are out. The answers are read a
  // window at a time, so that one does not wait for the search of the one before it; the span holds
  // until a call of anything but takePlain().
  static constexpr std::size_t WANT_MOST = 16;
  enum class Reads { Input, HeldOnly };
  MAILCODE_ALWAYS_INLINE std::span<const std::int32_t> plainAhead(std::size_t want, Reads reads) {
    if (begin_ != ahead_.at || ahead_.count - ahead_.next < want) readAhead(want, reads);
    return {ahead_.values.data() + ahead_.next, ahead_.count - ahead_.next};
  }

  // Takes the first `count` answers that plainAhead() gave, as next() would have.
  MAILCODE_ALWAYS_INLINE void takePlain(std::size_t count) {
    if (count == 0) return;
    ahead_.next += count;
    begin_ = ahead_.at = ahead_.ends[ahead_.next - 1];
    // A number holds no line end, so the line of its last digit is its own.
    wordStart_ = begin_ - 1;
    wordLineKnown_ = false;
    recording_ = false;
  }

  // How many answers, good or bad, were read a character at a time: the rest went the quick way. For
  // tests that must see the quick way taken.
  std::size_t wordsByCharacter() const { return wordsByCharacter_; }
  // How many times lines were counted from the masks of 64 bytes, not a byte at a time: for the tests
  // that compare the two.
  std::size_t spansByMasks() const { return spansByMasks_; }

  // Drops the rest of the current line, through its end (LF, CR LF or a lone CR) or to the end of the
  // input. After a failed next() this completes snippet() with the line's further bytes.
  void discardLine();

  // The bad answer of the last failed next(): its first bytes from where its word begins, up to the
  // end of its line once discardLine() has run (the line's end left out).
  const Snippet& snippet() const { return snippet_; }

  // The line (counted from 1) on which the word of the last next() began. Valid until the next call of
  // next().
  std::size_t line();

 private:
  // The bytes from `base` on, classified: bit i of a mask stands for byte base + i. Only the first 63
  // bytes are classified; bit 63 marks a byte that is neither white space nor a digit, so that an answer
  // reaching it never ends inside the window. Built once for many answers, the masks let each answer find its start
  // and end with a few shifts and bit scans.
  struct Window {
    static constexpr std::size_t BYTES = 63;
    static constexpr std::uint64_t LAST = std::uint64_t{1} << BYTES;
    // Whole bytes that must be buffered to build a window: its own and the last digit load's reach.
    static constexpr std::size_t NEEDS = 72;
    // A base that no read position comes near: the window is empty.
    static constexpr std::size_t NONE = SIZE_MAX / 2;
    std::size_t base = NONE;
    std::uint64_t nonSpaces = 0;     // all but ASCII white space
    std::uint64_t nonDigits = 0;     // all but ASCII digits
    std::uint64_t numberStarts = 0;  // what may begin a number: ASCII digits, + and -
    std::uint64_t minus = 0;         // -
    std::uint64_t lineEnds = 0;      // the bytes that end a line (see consume)
  };

  // next() for the common case, a plain ASCII number followed by ASCII white space, all inside the
  // window.
  // False, with nothing consumed, for anything else.
  MAILCODE_ALWAYS_INLINE bool nextQuick(Result& r);

  // next() when the quick path failed: classifies the bytes from the read position into a new window
  // and tries again, then takes the general way.
  MAILCODE_NOINLINE Result nextSlow();
  // The classes of the 64 bytes at `p`, bit i for byte p[i], as the window keeps them but for byte 63.
  struct Classes {
    std::uint64_t spaces, digits, numberStarts, minus;
  };
  static Classes classify(const char* p);
  // The line feeds and carriage returns of the 64 bytes at `p`, or-ed into `lf` and `cr`.
  static void lineEndsOf(const char* p, std::uint64_t& lf, std::uint64_t& cr);

  // Classifies the bytes from the read position into window_; needs Window::NEEDS buffered bytes.
  void classifyWindow();

  // The plain answers read ahead for plainAhead(): each one's value and where its word ends in the
  // buffer. They are good while the read position is `at`, where the last one taken ended (or where
  // they begin): anything else that reads moves it on, and a refill that moves the bytes moves them too.
  struct Ahead {
    // The answers of one window, one every two bytes at most; and room for several windows, so that
    // those still ahead seldom need to move to the front.
    static constexpr std::size_t WINDOW_MOST = Window::BYTES / 2 + 1;
    static constexpr std::size_t CAPACITY = 128;
    static_assert(CAPACITY >= WANT_MOST + WINDOW_MOST);
    std::array<std::int32_t, CAPACITY> values;
    std::array<std::size_t, CAPACITY> ends;
    std::size_t next = 0, count = 0;  // values[next, count) are ahead
    std::size_t at = Window::NONE;
    std::size_t readTo = 0;  // where reading ahead goes on: never inside a word
    bool stuck = false;      // the word at readTo is no plain answer
  };
  // Reads plain answers ahead, after those it holds, until it holds `want` or cannot read more (nor,
  // with Reads::HeldOnly, find more in the buffer).
  MAILCODE_NOINLINE void readAhead(std::size_t want, Reads reads);
  // Reads the plain answers of the window at readTo after those in ahead_, and moves readTo on.
  void readAheadWindow();
  // After the answers of the window at `base` were added to those `before` it: where reading ahead goes
  // on, and whether it can.
  void finishWindow(std::size_t base, std::size_t before, std::uint64_t starts, unsigned firstBad, bool outOfRange);

  // next() the general way, a character at a time, from the read position; kept apart from the quick
  // path of next() so that the common case stays small.
  Result nextByCharacter();

  // Makes at least `count` bytes available unless the input ends first; returns how many there are.
  std::size_t fill(std::size_t count);
  void consume(std::size_t count);

  // Whether the bytes at the read position are `form` but for its last byte, which may lie up to
  // `span - 1` above form's own; the distance goes into `offset`.
  bool startsWith(std::string_view form, int span, int& offset);
  // Lengths of the white space, sign or digit at the read position (0 if there is none there).
  std::size_t spaceLength();
  std::size_t signLength(bool& negative);
  std::size_t digitLength(int& digit);

  InputSource& source_;
  std::span<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;     // the read that ended the input failed
  bool atStart_ = true;     // nothing has been read yet
  bool recording_ = false;  // consumed bytes go into snippet_
  // Lines are counted only when a line number is asked for, up to there: the quick path only notes
  // where its answer began. Within a window the count is a bit count of its line ends.
  void countLinesTo(std::size_t pos);
  std::size_t counted_ = 0;  // lines_ holds the line ends in the bytes before buffer_[counted_]
  std::size_t lines_ = 0;
  bool afterCr_ = false;       // the byte before buffer_[counted_] was a CR
  std::size_t wordStart_ = 0;  // where the word of the last next() began, while its line is not known
  bool wordLineKnown_ = true;
  std::size_t wordLine_ = 0;
  Window window_;
  Ahead ahead_;
  Snippet snippet_;
  std::size_t wordsByCharacter_ = 0;
  std::size_t spansByMasks_ = 0;
};

namespace number_reader_detail {

constexpr std::uint64_t bytesOf(unsigned char b) { return b * std::uint64_t{0x0101010101010101}; }

// Magnitude of the lowest value of the signed 32-bit range; the highest is one less.
inline constexpr std::int64_t INT32_MAGNITUDE = std::int64_t{1} << 31;

// The number that eight digit values make, the first (most significant) one in the lowest byte:
// pairs, then fours, then all eight are joined by one multiply each.
inline std::uint32_t eightDigits(std::uint64_t d) {
  // Each multiply adds ten (a hundred, ten thousand) times a byte (pair, four) to the next one up.
  d = (d * (10 * 256 + 1)) >> 8;
  d = ((d & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
  return static_cast<std::uint32_t>(((d & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32);
}

// The value of `count` (1 to 10) ASCII digits at `digits`, negated if `negative`; false if it lies
// outside the signed 32-bit range. Reads eight bytes from `digits` whatever the count.
MAILCODE_ALWAYS_INLINE bool digitsValue(const char* digits, unsigned count, bool negative, std::int32_t& value) {
  const std::uint64_t values = loadLittleEndian64(reinterpret_cast<const unsigned char*>(digits)) ^ bytesOf('0');
  std::int64_t magnitude;
  if (count <= 8) {
    // Shifted to the top, the digits read as a number with leading zeros.
    magnitude = eightDigits(values << (64 - 8 * count));
  } else {
    magnitude = std::int64_t{eightDigits(values)} * 10 + (digits[8] - '0');
    if (count == 10) magnitude = magnitude * 10 + (digits[9] - '0');
    if (magnitude > INT32_MAGNITUDE - !negative) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace number_reader_detail

inline bool NumberReader::nextQuick(Result& r) {
  using namespace number_reader_detail;
  const std::size_t pos = begin_ - window_.base;
  if (pos >= 64) return false;  // outside the window, or no window
  // Byte 63 is no white space, so some byte from `pos` on is none.
  const auto first = static_cast<unsigned>(std::countr_zero(window_.nonSpaces & (~std::uint64_t{0} << pos)));
  // A sign or a digit first; byte 63 is neither, so `first` lies below it.
  if (((window_.numberStarts >> first) & 1) == 0) return false;
  // The answer ends at the first byte after `first` that is no digit, found from `first` alone: the
  // answers of a batch follow one another, and this is the only step that the next one waits for.
  // Byte 63 is no digit, so there is one.
  const auto end = static_cast<unsigned>(std::countr_zero(window_.nonDigits & (~std::uint64_t{1} << first)));
  const unsigned start = first + 1 - (static_cast<unsigned>(~window_.nonDigits >> first) & 1);
  const unsigned count = end - start;
  // One to ten digits, as ten make every value of the range; and ASCII white space after them, since
  // an answer is a whole word (byte 63 counts as none).
  if (count - 1 >= 10 || ((window_.nonSpaces >> end) & 1) != 0) return false;

  std::int32_t value;
  const bool negative = ((window_.minus >> first) & 1) != 0;
  if (!digitsValue(buffer_.data() + window_.base + start, count, negative, value)) return false;
  wordStart_ = window_.base + first;
  wordLineKnown_ = false;
  begin_ = window_.base + end;
  r = {Status::Number, value};
  return true;
}
