// NumberReader: takes decimal answers one at a time from an input stream.
//
// A number is optional white space, an optional sign and decimal digits; it ends before the first
// character that cannot continue it, which stays for the next read. Each kind of character may come in
// ASCII or full-width, typed in UTF-8 or code page 932, so an answer typed with a Japanese input method
// reads as the number it shows:
//   white space  ASCII space, \t \n \v \f \r, and U+3000 (UTF-8 E3 80 80, code page 932 81 40)
//   sign         + - and U+FF0B U+FF0D (EF BC 8B / 81 7B, EF BC 8D / 81 7C)
//   digits       0-9 and U+FF10..U+FF19 (EF BC 90..99 / 82 4F..82 58), mixed freely
// The reader streams through a fixed buffer: memory stays the same whatever the input.
#pragma once

#include <array>
#include <bit>  // countr_zero, endian
#include <cstddef>
#include <cstdint>
#include <cstring>  // memcpy
#include <span>

#include "io.h"

// The first bytes of a bad answer, kept for the message that reports it.
struct Snippet {
  static constexpr std::size_t CAPACITY = 40;
  std::array<unsigned char, CAPACITY> bytes{};
  std::size_t size = 0;
  bool truncated = false;  // the answer went on beyond CAPACITY bytes
};

class NumberReader {
 public:
  enum class Status {
    Number,      // value holds the number
    NotANumber,  // no digit followed the optional sign
    OutOfRange,  // the number lies outside the signed 32-bit range
    End,         // the input ended (or could not be read) before anything but white space
  };
  struct Result {
    Status status;
    std::int32_t value;
  };

  // The reader refills `buffer` from `source`; it needs at least 3 bytes, the longest character.
  NumberReader(InputSource& source, std::span<char> buffer);

  [[gnu::always_inline]] inline Result next() {
    recording_ = false;
    Result r;
    if (end_ - begin_ >= QUICK_BYTES && nextQuick(r)) return r;
    return nextByCharacter();
  }

  // Drops the rest of the current line, through its line feed or to the end of the input. After a
  // failed next() this completes snippet() with the line's further bytes.
  void discardLine();

  // The bad answer of the last failed next(): its first bytes from where the number should have begun,
  // up to the end of its line once discardLine() has run (a line's closing carriage return left out).
  const Snippet& snippet() const { return snippet_; }

 private:
  // The quick path reads a whole answer from this many buffered bytes without checking where they end.
  static constexpr std::size_t QUICK_BYTES = 24;

  // next() for the common case, a plain ASCII number followed by an ASCII byte, read eight bytes at a
  // time from at least QUICK_BYTES buffered bytes. False, with nothing consumed, for anything else.
  [[gnu::always_inline]] inline bool nextQuick(Result& r);

  // next() the general way, a character at a time, from the read position; kept apart from the quick
  // path of next() so that the common case stays small.
  [[gnu::noinline]] Result nextByCharacter();

  // Makes at least `count` bytes available unless the input ends first; returns how many there are.
  std::size_t fill(std::size_t count);
  void consume(std::size_t count);

  // Lengths of the white space, sign or digit at the read position (0 if there is none there).
  std::size_t spaceLength();
  std::size_t signLength(bool& negative);
  std::size_t digitLength(int& digit);

  InputSource& source_;
  std::span<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;
  bool recording_ = false;  // consumed bytes go into snippet_
  bool crPastEnd_ = false;  // a carriage return came just after a full snippet_
  Snippet snippet_;
};

namespace number_reader_detail {

constexpr std::uint64_t bytesOf(unsigned char b) { return b * std::uint64_t{0x0101010101010101}; }
constexpr std::uint64_t HIGH_BITS = bytesOf(0x80);

// Eight bytes from `p`, the first one lowest.
inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// High bit set in each byte that is not ASCII white space (space, \t \n \v \f \r). Exact for the first
// such byte: a carry or borrow only runs from a byte into the later ones, and only out of a byte that
// is no white space.
inline std::uint64_t notSpaces(std::uint64_t w) {
  const std::uint64_t blank = w ^ bytesOf(' ');
  const std::uint64_t notBlank = (blank + ~HIGH_BITS) | blank;
  const std::uint64_t control = w - bytesOf('\t');  // \t..\r become 0..4
  return notBlank & (control | (control + bytesOf(0x80 - 5))) & HIGH_BITS;
}

// `x` is a word with '0' flipped out of every byte, which turns digits into their values; high bit set
// in each byte that is then no digit value. A carry only runs out of a byte that flips to 0x8A or more,
// which is no digit, white space or sign, into the later ones: every byte up to the first such is exact.
inline std::uint64_t notDigits(std::uint64_t x) { return ((x + bytesOf(0x80 - 10)) | x) & HIGH_BITS; }

// The number that eight digit values make, the first (most significant) one in the lowest byte:
// pairs, then fours, then all eight are joined by one multiply each.
inline std::uint32_t eightDigits(std::uint64_t d) {
  d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FF;
  d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>(d * 10000 + (d >> 32));
}

}  // namespace number_reader_detail

inline bool NumberReader::nextQuick(Result& r) {
  using namespace number_reader_detail;
  const char* const p = buffer_.data() + begin_;
  const std::uint64_t w0 = load8(p);
  const std::uint64_t w1 = load8(p + 8);
  const std::uint64_t spaces = notSpaces(w0);
  if (spaces == 0) return false;  // a long run of white space
  const unsigned first = static_cast<unsigned>(std::countr_zero(spaces)) / 8;  // a sign or a digit

  // The answer ends at the first byte after `first` that is no digit. It is found from `first` alone,
  // so that where the next answer starts never waits for the sign or the digits to be looked at: the
  // answers of a batch follow one another, and this is the only step that they wait for.
  const std::uint64_t x0 = w0 ^ bytesOf('0');
  const std::uint64_t x1 = w1 ^ bytesOf('0');
  const std::uint64_t stops0 = notDigits(x0) & (~std::uint64_t{0} << (8 * first) << 8);
  const unsigned end = static_cast<unsigned>(stops0 != 0 ? std::countr_zero(stops0)
                                                         : 64 + std::countr_zero(notDigits(x1))) / 8;

  const unsigned c = static_cast<unsigned>(w0 >> (8 * first)) & 0xFF;
  const bool negative = c == '-';
  const bool sign = negative || c == '+';
  if (!sign && (c ^ '0') >= 10) return false;
  const unsigned start = first + sign;
  const unsigned count = end - start;
  // Ten digits make every value of the range; a longer run, an answer that reaches past the two words
  // and a byte above ASCII after it (which may begin a full-width digit) take the general way.
  if (count - 1 >= 10 || end >= 16 || static_cast<unsigned char>(p[end]) >= 0x80) return false;

  const unsigned __int128 both = static_cast<unsigned __int128>(x1) << 64 | x0;
  const std::uint64_t digits = static_cast<std::uint64_t>(both >> (8 * start));
  std::int64_t magnitude;
  if (count <= 8) {
    // Shifted to the top, the digits read as a number with leading zeros.
    magnitude = eightDigits(digits << (64 - 8 * count));
  } else {
    const auto more = static_cast<std::uint64_t>(both >> (8 * start + 64));
    magnitude = std::int64_t{eightDigits(digits)} * 10 + static_cast<std::int64_t>(more & 0xFF);
    if (count == 10) magnitude = magnitude * 10 + static_cast<std::int64_t>((more >> 8) & 0xFF);
    if (magnitude > (std::int64_t{1} << 31) - !negative) return false;
  }
  begin_ += end;
  r = {Status::Number, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
  return true;
}
