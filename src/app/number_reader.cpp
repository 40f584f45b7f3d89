#include "number_reader.h"

#include <bit>  // popcount
#include <cassert>
#include <cstring>  // memchr, memmove
#include <string_view>
#include <type_traits>  // true_type

#include "text_cp932.h"

// The plain byte-by-byte classifier is always there; SSE2, where the compiler has it, does the same
// sixteen bytes at a time. MAILCODE_PLAIN_CLASSIFIER builds the plain one everywhere, so that it is
// tested too.
#if defined(__SSE2__) && !defined(MAILCODE_PLAIN_CLASSIFIER)
#define MAILCODE_SSE2_CLASSIFIER 1
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char LF = '\n';
constexpr unsigned char CR = '\r';
using characters::isAsciiSpace;
using number_reader_detail::INT32_MAGNITUDE;

}  // namespace

NumberReader::NumberReader(InputSource& source, std::span<char> buffer) : source_(source), buffer_(buffer) {
  assert(buffer.size() >= 3);
}

std::size_t NumberReader::fill(std::size_t count) {
  while (end_ - begin_ < count && !ended_) {
    if (begin_ > 0) {
      countLinesTo(begin_);       // the bytes before are about to go
      if (ahead_.at == begin_) {  // the answers read ahead move with their bytes
        for (std::size_t i = ahead_.next; i < ahead_.count; ++i) ahead_.ends[i] -= begin_;
        ahead_.at = 0;
        ahead_.readTo -= begin_;
      } else {
        ahead_.at = Window::NONE;
      }
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      counted_ = 0;
      if (!wordLineKnown_) {  // the word's start went with them, and its line is counted
        wordLine_ = lines_ + 1;
        wordLineKnown_ = true;
      }
    }
    window_.base = Window::NONE;  // its bytes have moved
    const std::ptrdiff_t n = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
    } else {
      end_ += static_cast<std::size_t>(n);
    }
  }
  return end_ - begin_;
}

void NumberReader::consume(std::size_t count) {
  if (recording_) {
    for (std::size_t i = 0; i < count; ++i) {
      if (snippet_.size < Snippet::CAPACITY)
        snippet_.bytes[snippet_.size++] = static_cast<unsigned char>(buffer_[begin_ + i]);
      else
        snippet_.truncated = true;
    }
  }
  begin_ += count;
}

// A line ends at LF, CR LF or a lone CR; the LF of a CR LF is no second end.
void NumberReader::countLinesTo(std::size_t pos) {
  if (pos <= counted_) return;
  if (window_.base != Window::NONE && counted_ >= window_.base && pos - window_.base < Window::BYTES) {
    const std::uint64_t from = ~std::uint64_t{0} << (counted_ - window_.base);
    const std::uint64_t to = (std::uint64_t{1} << (pos - window_.base)) - 1;
    lines_ += static_cast<std::size_t>(std::popcount(window_.lineEnds & from & to));
  } else {
    std::size_t i = counted_;
    const auto byteAt = [&](std::size_t k) {
      const char c = buffer_[k];
      if (c == '\r' || (c == '\n' && !afterCr_)) ++lines_;
      afterCr_ = c == '\r';
    };
    // The answers read ahead leave the lines to be counted when a message asks for one (each warning of
    // a batch asks from the one before), or when the bytes are about to go: then often many at once,
    // from the masks of 64 bytes wherever so many are buffered, and the last few a byte at a time.
    while (i < pos && end_ - i >= 64) {
      ++spansByMasks_;
      std::uint64_t lf = 0, cr = 0;
      lineEndsOf(buffer_.data() + i, lf, cr);
      const std::size_t n = pos - i < 64 ? pos - i : 64;
      const std::uint64_t in = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
      lines_ += static_cast<std::size_t>(std::popcount((cr | (lf & ~(cr << 1) & ~std::uint64_t{afterCr_})) & in));
      afterCr_ = ((cr >> (n - 1)) & 1) != 0;
      i += n;
    }
    for (; i < pos; ++i) byteAt(i);
  }
  afterCr_ = buffer_[pos - 1] == '\r';
  counted_ = pos;
}

std::size_t NumberReader::line() {
  if (!wordLineKnown_) {
    countLinesTo(wordStart_);
    wordLine_ = lines_ + 1;
    wordLineKnown_ = true;
  }
  return wordLine_;
}

// The full-width characters, in code page 932 and in UTF-8. Each further byte of a form is waited for
// only while the ones before it match: a line feed after a lone lead byte settles the answer without
// another read.
namespace forms {
constexpr std::string_view SPACE[] = {text_cp932::bytes<"　">, "　"};
constexpr std::string_view PLUS[] = {text_cp932::bytes<"＋">, "＋"};
constexpr std::string_view MINUS[] = {text_cp932::bytes<"－">, "－"};
// ０ to ９ differ only in their last byte, which counts up from ０'s.
constexpr std::string_view ZERO[] = {text_cp932::bytes<"０">, "０"};
}  // namespace forms

// Whether the buffered bytes begin with all of `form` but its last byte, and then a byte from `last` to
// `last + span - 1`; that byte's distance from `last` goes into `offset`.
bool NumberReader::startsWith(std::string_view form, int span, int& offset) {
  const auto at = [this](std::size_t k) { return static_cast<unsigned char>(buffer_[begin_ + k]); };
  const std::size_t n = form.size();
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (fill(k + 1) <= k || at(k) != static_cast<unsigned char>(form[k])) return false;
  if (fill(n) < n) return false;
  offset = at(n - 1) - static_cast<unsigned char>(form[n - 1]);
  return offset >= 0 && offset < span;
}

std::size_t NumberReader::spaceLength() {
  if (isAsciiSpace(static_cast<unsigned char>(buffer_[begin_]))) return 1;
  int offset = 0;
  for (std::string_view form : forms::SPACE)
    if (startsWith(form, 1, offset)) return form.size();
  return 0;
}

std::size_t NumberReader::signLength(bool& negative) {
  const char c = buffer_[begin_];
  if (c == '+' || c == '-') {
    negative = c == '-';
    return 1;
  }
  int offset = 0;
  for (std::string_view form : forms::PLUS)
    if (startsWith(form, 1, offset)) {
      negative = false;
      return form.size();
    }
  for (std::string_view form : forms::MINUS)
    if (startsWith(form, 1, offset)) {
      negative = true;
      return form.size();
    }
  return 0;
}

std::size_t NumberReader::digitLength(int& digit) {
  const auto c = static_cast<unsigned char>(buffer_[begin_]);
  if (c >= '0' && c <= '9') {
    digit = c - '0';
    return 1;
  }
  for (std::string_view form : forms::ZERO)
    if (startsWith(form, 10, digit)) return form.size();
  return 0;
}

NumberReader::Result NumberReader::nextSlow() {
  if (atStart_) {
    // Only at the very start of the input; anywhere else it is part of a word.
    atStart_ = false;
    int offset = 0;
    if (startsWith(characters::UTF8_BYTE_ORDER_MARK, 1, offset)) begin_ += characters::UTF8_BYTE_ORDER_MARK.size();
  }
  if (end_ - begin_ >= Window::NEEDS) {
    classifyWindow();
    Result r;
    if (nextQuick(r)) return r;
  }
  return nextByCharacter();
}

void NumberReader::readAhead(std::size_t want, Reads reads) {
  assert(want <= WANT_MOST);
  if (begin_ != ahead_.at) {  // something else has read since: what was read ahead is gone
    ahead_.next = ahead_.count = 0;
    ahead_.at = ahead_.readTo = begin_;
    ahead_.stuck = false;
  }
  // A byte order mark is skipped only by next(); a buffer too small for a window never has one.
  if (atStart_ || buffer_.size() < Window::NEEDS) return;
  while (ahead_.count - ahead_.next < want && !ahead_.stuck) {
    if (end_ - ahead_.readTo < Window::NEEDS) {
      // The buffer must hold the answers ahead and a window after them.
      if (reads == Reads::HeldOnly || ahead_.readTo - begin_ + Window::NEEDS > buffer_.size()) return;
      fill(ahead_.readTo - begin_ + Window::NEEDS);
      if (end_ - ahead_.readTo < Window::NEEDS) return;  // the last bytes go the general way
    }
    // The answers still ahead move to the front when a window's answers would not fit after them.
    if (ahead_.count + Ahead::WINDOW_MOST > Ahead::CAPACITY) {
      const std::size_t left = ahead_.count - ahead_.next;
      for (std::size_t i = 0; i < left; ++i) {
        ahead_.values[i] = ahead_.values[ahead_.next + i];
        ahead_.ends[i] = ahead_.ends[ahead_.next + i];
      }
      ahead_.next = 0;
      ahead_.count = left;
    }
    readAheadWindow();
  }
}

void NumberReader::readAheadWindow() {
  using namespace number_reader_detail;
  assert(ahead_.count + Ahead::WINDOW_MOST <= Ahead::CAPACITY);
  const std::size_t base = ahead_.readTo;
  const Classes c = classify(buffer_.data() + base);
  // readTo is never inside a word, so the window begins with white space or a word; each word is
  // paired with its end in order. Byte 63 counts as a byte of a word that is no digit.
  const std::uint64_t words = ~c.spaces | Window::LAST;
  const std::uint64_t digits = c.digits & ~Window::LAST;
  const std::uint64_t signs = c.numberStarts & ~c.digits & ~Window::LAST;
  std::uint64_t starts = words & ~(words << 1);
  std::uint64_t ends = ~words & (words << 1);  // the white space just after each word
  // What makes a word no plain answer: a byte that is no digit, but a sign that begins it before a
  // digit; and an eleventh digit in a row. The words that end before the first such byte are plain
  // answers in form.
  const std::uint64_t two = digits & (digits >> 1);
  const std::uint64_t four = two & (two >> 2);
  const std::uint64_t eleven = four & (four >> 4) & (two >> 8) & (digits >> 10);
  const std::uint64_t bad = (words & ~digits & ~(signs & starts & (digits >> 1))) | eleven;
  const auto firstBad = static_cast<unsigned>(std::countr_zero(bad));  // byte 63 at the latest
  ends &= (std::uint64_t{1} << firstBad) - 1;
  // Each plain answer's first digit: the word's start, or the byte after the sign that begins it. A
  // '+' so costs nothing more; a window with a '-' in those words is read with a negation.
  const std::uint64_t firsts = (starts & digits) | ((starts & signs) << 1) | Window::LAST;
  const std::uint64_t negatives = (starts & c.minus) << 1;  // at the first digits of negative answers
  const char* const bytes = buffer_.data() + base;
  std::size_t n = ahead_.count;
  bool outOfRange = false;
  const bool anyNegative = (negatives & ((std::uint64_t{1} << firstBad) - 1)) != 0;
  // Each answer in turn, from its first digit to its end.
  const auto read = [&](auto withMinus) {
    // Byte 63 is no first digit that comes first: every end has its answer's first digit below it.
    for (std::uint64_t f = firsts; ends != 0; ++n) {
      const auto first = static_cast<unsigned>(std::countr_zero(f));
      const auto end = static_cast<unsigned>(std::countr_zero(ends));
      const bool negative = withMinus && ((negatives >> first) & 1) != 0;
      if (!digitsValue(bytes + first, end - first, negative, ahead_.values[n])) {
        outOfRange = true;
        return;
      }
      ahead_.ends[n] = base + end;
      f &= f - 1;
      ends &= ends - 1;
    }
  };
  if (anyNegative)
    read(std::true_type{});
  else
    read(std::false_type{});
  const std::size_t before = ahead_.count;
  ahead_.count = n;
  finishWindow(base, before, starts, firstBad, outOfRange);
}

void NumberReader::finishWindow(std::size_t base, std::size_t before, std::uint64_t starts, unsigned firstBad,
                                bool outOfRange) {
  if (ahead_.count > before) {
    ahead_.readTo = ahead_.ends[ahead_.count - 1];
  } else if (!outOfRange && firstBad == Window::BYTES) {
    // No word ends in the window: white space up to a word that reaches its end, which the next
    // window begins with. That word does not begin this one, as 63 bytes hold a byte that is no
    // digit or eleven digits in a row; were it so, nothing more would be read ahead.
    const auto start = static_cast<unsigned>(std::countr_zero(starts));
    ahead_.stuck = start == 0;
    ahead_.readTo = base + start;
  }
  // The word after the last answer read is no plain answer: nothing more is read ahead until
  // something else has read it.
  if (outOfRange || firstBad < Window::BYTES) ahead_.stuck = true;
}

void NumberReader::lineEndsOf(const char* p, std::uint64_t& lf, std::uint64_t& cr) {
#if defined(MAILCODE_SSE2_CLASSIFIER)
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))))
          << (16 * i);
    cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))))
          << (16 * i);
  }
#else
  for (std::size_t i = 0; i < 64; ++i) {
    if (p[i] == '\n') lf |= std::uint64_t{1} << i;
    if (p[i] == '\r') cr |= std::uint64_t{1} << i;
  }
#endif
}

NumberReader::Classes NumberReader::classify(const char* p) {
  Classes c{};
#if defined(MAILCODE_SSE2_CLASSIFIER)
  // Sixteen bytes at a time. Each class is a range, moved to the bottom of the signed bytes so that one
  // signed compare tells whether a byte lies in it.
  const auto below = [](__m128i v, char low, int size) {
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - low)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + size)));
  };
  const auto bitsOf = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), below(v, '\t', 5));
    const __m128i digit = below(v, '0', 10);
    const __m128i minus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
    const __m128i start = _mm_or_si128(_mm_or_si128(digit, minus), _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
    c.spaces |= bitsOf(space) << (16 * i);
    c.digits |= bitsOf(digit) << (16 * i);
    c.numberStarts |= bitsOf(start) << (16 * i);
    c.minus |= bitsOf(minus) << (16 * i);
  }
#else
  for (std::size_t i = 0; i < 64; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (isAsciiSpace(b)) c.spaces |= bit;
    if (b >= '0' && b <= '9') c.digits |= bit;
    if ((b >= '0' && b <= '9') || b == '+' || b == '-') c.numberStarts |= bit;
    if (b == '-') c.minus |= bit;
  }
#endif
  return c;
}

void NumberReader::classifyWindow() {
  // The line ends before the new window are counted on the old one, and tell whether a CR comes just
  // before it.
  countLinesTo(begin_);
  const Classes c = classify(buffer_.data() + begin_);
  std::uint64_t lf = 0, cr = 0;
  lineEndsOf(buffer_.data() + begin_, lf, cr);
  Window w;
  w.base = begin_;
  // Each CR ends a line, and each LF that no CR comes just before, also the CR just before the window.
  w.lineEnds = (cr | (lf & ~(cr << 1) & ~std::uint64_t{afterCr_})) & ~Window::LAST;
  // Byte 63 is left out of every class, so that nothing reaching it reads as complete.
  // The masks were built as white space and digits; they are kept the other way round.
  w.nonSpaces = ~c.spaces | Window::LAST;
  w.nonDigits = ~c.digits | Window::LAST;
  w.numberStarts = c.numberStarts & ~Window::LAST;
  w.minus = c.minus & ~Window::LAST;
  window_ = w;
}

NumberReader::Result NumberReader::nextByCharacter() {
  for (;;) {
    if (fill(1) == 0) return {failed_ ? Status::ReadFailed : Status::End, 0};
    const std::size_t n = spaceLength();
    if (n == 0) break;
    consume(n);
  }

  ++wordsByCharacter_;
  countLinesTo(begin_);
  wordLine_ = lines_ + 1;
  wordLineKnown_ = true;
  snippet_ = Snippet{};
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
    if (magnitude <= INT32_MAGNITUDE) magnitude = magnitude * 10 + digit;
  }

  // An answer is a whole word: anything but white space after the digits makes all of it a bad one.
  bool whole = true;
  while (fill(1) > 0 && spaceLength() == 0) {
    whole = false;
    consume(1);
  }
  if (!anyDigit || !whole) return {Status::NotANumber, 0};
  if (magnitude > INT32_MAGNITUDE - !negative) return {Status::OutOfRange, 0};
  recording_ = false;
  return {Status::Number, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

void NumberReader::discardLine() {
  for (;;) {
    if (fill(1) == 0) break;
    const char* const start = buffer_.data() + begin_;
    const std::size_t size = end_ - begin_;
    std::size_t n = 0;
    while (n < size && start[n] != LF && start[n] != CR) ++n;
    consume(n);
    if (n == size) continue;
    // The line's end goes, but not into the snippet. An LF after a CR is left to be skipped as white
    // space, so that nothing waits for a byte that may never come.
    recording_ = false;
    consume(1);
    break;
  }
  recording_ = false;
}
