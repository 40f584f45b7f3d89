#include "number_reader.h"

#include <cassert>
#include <cstring>  // memchr, memmove

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char LF = '\n';
constexpr unsigned char CR = '\r';
constexpr std::int64_t LIMIT = std::int64_t{1} << 31;  // magnitude of the lowest value

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

NumberReader::NumberReader(InputSource& source, std::span<char> buffer) : source_(source), buffer_(buffer) {
  assert(buffer.size() >= 3);
}

std::size_t NumberReader::fill(std::size_t count) {
  while (end_ - begin_ < count && !ended_) {
    window_.base = Window::NONE;  // its bytes are about to move
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const ssize_t n = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n <= 0)
      ended_ = true;
    else
      end_ += static_cast<std::size_t>(n);
  }
  return end_ - begin_;
}

void NumberReader::consume(std::size_t count) {
  if (recording_) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto c = static_cast<unsigned char>(buffer_[begin_ + i]);
      if (snippet_.size < Snippet::CAPACITY) {
        snippet_.bytes[snippet_.size++] = c;
      } else if (c == CR && !crPastEnd_ && !snippet_.truncated) {
        crPastEnd_ = true;  // nothing is cut off if it is the line's own end
      } else {
        snippet_.truncated = true;
        break;
      }
    }
  }
  begin_ += count;
}

// The multi-byte forms all begin with E3, EF, 81 or 82; only then is a look at further bytes needed,
// and each byte is waited for only while the ones before it still match: a line feed after a lone lead
// byte settles the answer without another read.
std::size_t NumberReader::spaceLength() {
  const auto at = [this](std::size_t k) { return static_cast<unsigned char>(buffer_[begin_ + k]); };
  const unsigned char c = at(0);
  if (isAsciiSpace(c)) return 1;
  if (c == 0x81) return fill(2) >= 2 && at(1) == 0x40 ? 2 : 0;
  if (c == 0xE3) return fill(2) >= 2 && at(1) == 0x80 && fill(3) >= 3 && at(2) == 0x80 ? 3 : 0;
  return 0;
}

std::size_t NumberReader::signLength(bool& negative) {
  const auto at = [this](std::size_t k) { return static_cast<unsigned char>(buffer_[begin_ + k]); };
  const unsigned char c = at(0);
  if (c == '+' || c == '-') {
    negative = c == '-';
    return 1;
  }
  if (c == 0x81 && fill(2) >= 2 && (at(1) == 0x7B || at(1) == 0x7C)) {
    negative = at(1) == 0x7C;
    return 2;
  }
  if (c == 0xEF && fill(2) >= 2 && at(1) == 0xBC && fill(3) >= 3 && (at(2) == 0x8B || at(2) == 0x8D)) {
    negative = at(2) == 0x8D;
    return 3;
  }
  return 0;
}

std::size_t NumberReader::digitLength(int& digit) {
  const auto at = [this](std::size_t k) { return static_cast<unsigned char>(buffer_[begin_ + k]); };
  const unsigned char c = at(0);
  if (c >= '0' && c <= '9') {
    digit = c - '0';
    return 1;
  }
  if (c == 0x82 && fill(2) >= 2 && at(1) >= 0x4F && at(1) <= 0x58) {
    digit = at(1) - 0x4F;
    return 2;
  }
  if (c == 0xEF && fill(2) >= 2 && at(1) == 0xBC && fill(3) >= 3 && at(2) >= 0x90 && at(2) <= 0x99) {
    digit = at(2) - 0x90;
    return 3;
  }
  return 0;
}

NumberReader::Result NumberReader::nextOutsideWindow() {
  if (end_ - begin_ >= Window::NEEDS) {
    sortWindow();
    Result r;
    if (nextQuick(r)) return r;
  }
  return nextByCharacter();
}

bool NumberReader::takeBuffered(std::int32_t* values, std::size_t count) {
  using namespace number_reader_detail;
  const std::size_t start = begin_;
  std::int32_t* next = values;
  std::int32_t* const last = values + count;
  for (;;) {
    if (begin_ - window_.base >= 64) {
      if (end_ - begin_ < Window::NEEDS) break;
      sortWindow();
    }
    const std::uint64_t nonSpaces = window_.nonSpaces, nonDigits = window_.nonDigits;
    const std::uint64_t leads = window_.leads, minus = window_.minus;
    const char* const bytes = buffer_.data() + window_.base;
    // Where a run of bytes that are no white space begins. The next answer begins at the first such
    // byte from the read position on, whatever comes before it; after an answer that ends at white
    // space, the one after it begins where the next run does. So every answer is found from this one
    // mask, none waiting for the end of the one before.
    const std::uint64_t from = ~std::uint64_t{0} << (begin_ - window_.base);
    const std::uint64_t first = nonSpaces & from & (0 - (nonSpaces & from));  // byte 63 is in it
    std::uint64_t starts = ((nonSpaces & ~(nonSpaces << 1)) | first) & from;
    unsigned end = static_cast<unsigned>(begin_ - window_.base);
    unsigned stop = 0;  // where the answer begins that could not be taken here
    while (next != last) {
      // The answer's first byte, as a bit and as a place.
      const std::uint64_t bit = starts & (0 - starts);
      starts ^= bit;
      const unsigned f = static_cast<unsigned>(__builtin_ctzll(bit));
      stop = f;
      // A sign or a digit first; byte 63 is neither.
      if ((leads & bit) == 0) break;
      const unsigned e = static_cast<unsigned>(__builtin_ctzll(nonDigits & (0 - (bit << 1))));
      const unsigned digits = f + ((nonDigits & bit) != 0);
      // One to ten digits, then white space, so that the next run is the next answer. Byte 63 counts as
      // no white space.
      if (e - digits - 1 >= 10 || ((nonSpaces >> e) & 1) != 0) break;
      if (!digitsValue(bytes + digits, e - digits, (minus & bit) != 0, *next)) break;
      ++next;
      end = e;
    }
    if (next == last) {
      begin_ = window_.base + end;
      return true;
    }
    // The window ran out, or an answer is in another form: a window that begins with it tells which.
    // The white space before it can go, as next() would skip it too.
    if (stop == 0 || end_ - (window_.base + stop) < Window::NEEDS) break;
    begin_ = window_.base + stop;
    sortWindow();
  }
  begin_ = start;
  return false;
}

void NumberReader::sortWindow() {
  const char* const p = buffer_.data() + begin_;
  Window w;
  w.base = begin_;
#if defined(__SSE2__)
  // Sixteen bytes at a time. Each class is a range, moved to the bottom of the signed bytes so that one
  // signed compare tells whether a byte lies in it.
  const auto below = [](__m128i v, char low, int size) {
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - low)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + size)));
  };
  const auto bitsOf = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), below(v, '\t', 5));
    const __m128i digit = below(v, '0', 10);
    const __m128i minus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
    const __m128i lead = _mm_or_si128(_mm_or_si128(digit, minus), _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
    w.nonSpaces |= bitsOf(space) << (16 * i);
    w.nonDigits |= bitsOf(digit) << (16 * i);
    w.leads |= bitsOf(lead) << (16 * i);
    w.minus |= bitsOf(minus) << (16 * i);
    w.high |= bitsOf(v) << (16 * i);
  }
#else
  for (std::size_t i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (isAsciiSpace(c)) w.nonSpaces |= bit;
    if (c >= '0' && c <= '9') w.nonDigits |= bit;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') w.leads |= bit;
    if (c == '-') w.minus |= bit;
    if (c >= 0x80) w.high |= bit;
  }
#endif
  // Byte 63 is left out of every class and marked high, so that nothing reaching it reads as complete.
  // The masks were built as white space and digits; they are kept the other way round.
  w.nonSpaces = ~w.nonSpaces | Window::LAST;
  w.nonDigits = ~w.nonDigits | Window::LAST;
  w.leads &= ~Window::LAST;
  w.minus &= ~Window::LAST;
  w.high |= Window::LAST;
  window_ = w;
}

NumberReader::Result NumberReader::nextByCharacter() {
  for (;;) {
    if (fill(1) == 0) return {Status::End, 0};
    const std::size_t n = spaceLength();
    if (n == 0) break;
    consume(n);
  }

  snippet_ = Snippet{};
  crPastEnd_ = false;
  recording_ = true;
  bool negative = false;
  consume(signLength(negative));

  // Digits beyond the range are still taken, so that the whole number is reported and none of it is
  // left to answer the next question.
  std::int64_t magnitude = 0;
  bool anyDigit = false;
  for (;;) {
    if (fill(1) == 0) break;
    int digit = 0;
    const std::size_t n = digitLength(digit);
    if (n == 0) break;
    consume(n);
    anyDigit = true;
    if (magnitude <= LIMIT) magnitude = magnitude * 10 + digit;
  }

  if (!anyDigit) return {Status::NotANumber, 0};
  if (magnitude > (negative ? LIMIT : LIMIT - 1)) return {Status::OutOfRange, 0};
  recording_ = false;
  return {Status::Number, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

void NumberReader::discardLine() {
  for (;;) {
    if (fill(1) == 0) {
      if (crPastEnd_) snippet_.truncated = true;
      break;
    }
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, LF, end_ - begin_);
    if (lf == nullptr) {
      consume(end_ - begin_);
      continue;
    }
    consume(static_cast<std::size_t>(static_cast<const char*>(lf) - start));
    if (recording_ && !snippet_.truncated && !crPastEnd_ && snippet_.size > 0 &&
        snippet_.bytes[snippet_.size - 1] == CR)
      --snippet_.size;
    recording_ = false;
    consume(1);
    break;
  }
  recording_ = false;
}
