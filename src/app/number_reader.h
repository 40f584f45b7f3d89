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
#include <cstddef>
#include <cstdint>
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

  Result next();

  // Drops the rest of the current line, through its line feed or to the end of the input. After a
  // failed next() this completes snippet() with the line's further bytes.
  void discardLine();

  // The bad answer of the last failed next(): its first bytes from where the number should have begun,
  // up to the end of its line once discardLine() has run (a line's closing carriage return left out).
  const Snippet& snippet() const { return snippet_; }

 private:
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
