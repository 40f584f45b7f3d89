// Text for a console that takes and gives UTF-16, as the Windows console does, against the UTF-8 that the
// programs write and read.
//
// Plain C++ over callbacks, so that it is the same code, and tested, on every platform; the Windows
// streams (fd_streams-win32.cpp) hand it WriteConsoleW and ReadConsoleW. Each converter holds the little
// that one call leaves for the next, so that it can live in a stream of its own.
#pragma once

#include <algorithm>  // min, max
#include <cstddef>
#include <cstdint>
#include <cstring>  // memcpy
#include <string_view>

#include "characters.h"

namespace console_text {

inline constexpr char32_t REPLACEMENT = 0xFFFD;
inline constexpr char16_t CTRL_Z = 0x1A;

// Whether text[i..] is the start of a UTF-8 sequence that goes on past the end of `text`.
constexpr bool cutAtEnd(std::string_view text, std::size_t i) {
  const std::size_t need = characters::utf8SequenceLength(static_cast<unsigned char>(text[i]));
  if (need <= text.size() - i) return false;
  for (std::size_t k = i + 1; k < text.size(); ++k)
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
  return true;
}

constexpr bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes the UTF-16 of `c` at `out`; returns the number of units (1 or 2).
constexpr std::size_t putUtf16(char32_t c, char16_t* out) {
  if (c < 0x10000) {
    out[0] = static_cast<char16_t>(c);
    return 1;
  }
  out[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  return 2;
}

// Writes the UTF-8 of `c` at `out`; returns the number of bytes (1 to 4).
constexpr std::size_t putUtf8(char32_t c, char* out) {
  const auto byte = [](char32_t v) { return static_cast<char>(static_cast<unsigned char>(v)); };
  if (c < 0x80) {
    out[0] = byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = byte(0xC0 | c >> 6);
    out[1] = byte(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = byte(0xE0 | c >> 12);
    out[1] = byte(0x80 | (c >> 6 & 0x3F));
    out[2] = byte(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | c >> 18);
  out[1] = byte(0x80 | (c >> 12 & 0x3F));
  out[2] = byte(0x80 | (c >> 6 & 0x3F));
  out[3] = byte(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace console_text

// UTF-8 in, UTF-16 out, over writes that may end inside a character.
class ConsoleOutput {
 public:
  // The most UTF-16 units handed on at once.
  static constexpr std::size_t PIECE = 2048;

  // Converts `bytes`, after whatever start of a character the last call held, and hands the UTF-16 to
  // `put(const char16_t* units, std::size_t count)`, which returns false when it could not write them, in
  // pieces of at most PIECE units that end between characters. A character cut off at the end of `bytes`
  // is held for the next call. A byte that begins no character, or a sequence broken off before its end,
  // becomes U+FFFD, one for each byte, wherever the writes split the text. False as soon as `put` is.
  template <class Put>
  bool write(std::string_view bytes, Put&& put);

  // The bytes of a cut character held for the next write.
  std::size_t held() const { return heldSize_; }

 private:
  char held_[3];
  std::uint8_t heldSize_ = 0;
};

// UTF-16 in, UTF-8 out, into reads of any size.
class ConsoleInput {
 public:
  // The most UTF-16 units asked for at once.
  static constexpr std::size_t PIECE = 1024;

  // Fills `buffer` with at most `size` (at least 1) bytes of UTF-8: what an earlier read had no room for,
  // or else what `get(char16_t* units, std::size_t most)` gives, which returns the count of units it read
  // (at least 1), 0 at the end of the input or a negative number when it failed. Returns the count of
  // bytes, 0 at the end of the input, or get's negative number. A surrogate without its other half
  // becomes U+FFFD.
  //
  // Ctrl-Z at the start of a line ends the input, as Ctrl-D does on a POSIX terminal: the text before
  // it is handed out, then this read or the next returns 0, and so does every one after. Elsewhere in
  // a line Ctrl-Z is a character like any other.
  template <class Get>
  std::ptrdiff_t read(char* buffer, std::size_t size, Get&& get);

 private:
  char pending_[8];  // what did not fit into the last read's buffer: the end of its last character or two
  std::uint8_t pendingAt_ = 0;
  std::uint8_t pendingSize_ = 0;
  bool lineStart_ = true;
  bool ended_ = false;
};

template <class Put>
bool ConsoleOutput::write(std::string_view bytes, Put&& put) {
  using namespace console_text;
  char16_t piece[PIECE];
  std::size_t units = 0;
  const auto add = [&](char32_t c) {
    if (units + 2 > PIECE) {
      if (!put(static_cast<const char16_t*>(piece), units)) return false;
      units = 0;
    }
    units += putUtf16(c, piece + units);
    return true;
  };
  // Converts the characters that begin in text[from, until), holding one that runs past the end of
  // `text` when `text` is all there is; returns where it stopped, or npos when `put` failed.
  const auto convert = [&](std::string_view text, std::size_t from, std::size_t until, bool last) {
    std::size_t i = from;
    while (i < until) {
      char32_t c;
      std::size_t length;
      if (characters::decodeUtf8(text, i, c, length)) {
        if (!add(c)) return std::string_view::npos;
        i += length;
      } else if (last && cutAtEnd(text, i)) {
        heldSize_ = static_cast<std::uint8_t>(text.size() - i);
        std::memcpy(held_, text.data() + i, heldSize_);
        return text.size();
      } else {
        if (!add(REPLACEMENT)) return std::string_view::npos;
        ++i;
      }
    }
    return i;
  };

  std::size_t at = 0;  // in `bytes`
  if (heldSize_ > 0) {
    // The held start, followed by enough of `bytes` to finish any character that begins in it.
    char joined[6];
    const std::size_t held = heldSize_;
    const std::size_t taken = std::min<std::size_t>(bytes.size(), 3);
    std::memcpy(joined, held_, held);
    std::memcpy(joined + held, bytes.data(), taken);
    heldSize_ = 0;
    const std::size_t stop = convert({joined, held + taken}, 0, held, taken == bytes.size());
    if (stop == std::string_view::npos) return false;
    at = heldSize_ > 0 ? bytes.size() : stop - held;  // if still cut off, all of `bytes` is held with it
  }
  if (convert(bytes, at, bytes.size(), true) == std::string_view::npos) return false;
  return units == 0 || put(static_cast<const char16_t*>(piece), units);
}

template <class Get>
std::ptrdiff_t ConsoleInput::read(char* buffer, std::size_t size, Get&& get) {
  using namespace console_text;
  if (pendingAt_ < pendingSize_) {
    const std::size_t n = std::min<std::size_t>(size, pendingSize_ - pendingAt_);
    std::memcpy(buffer, pending_ + pendingAt_, n);
    pendingAt_ = static_cast<std::uint8_t>(pendingAt_ + n);
    return static_cast<std::ptrdiff_t>(n);
  }
  if (ended_) return 0;

  // No unit gives more than 3 bytes (a pair gives 4 for its two), so at most the last character or
  // two do not fit: those of a unit beyond size / 3, of the half that completes a pair, or all of a
  // read of one unit into fewer than 3 bytes.
  char16_t units[PIECE + 1];
  const std::ptrdiff_t got = get(units, std::clamp<std::size_t>(size / 3, 1, PIECE));
  if (got <= 0) return got;
  std::size_t count = static_cast<std::size_t>(got);
  // A read that stopped between the halves of a pair takes the other half too.
  if (isHighSurrogate(units[count - 1]) && get(units + count, 1) == 1) ++count;

  // What does not fit goes into pending_, for the next read.
  std::size_t out = 0;
  pendingAt_ = pendingSize_ = 0;
  for (std::size_t i = 0; i < count;) {
    if (lineStart_ && units[i] == CTRL_Z) {
      ended_ = true;
      break;
    }
    char32_t c = units[i++];
    if (isHighSurrogate(static_cast<char16_t>(c)) && i < count && isLowSurrogate(units[i])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = REPLACEMENT;
    }
    lineStart_ = c == '\n';
    char bytes[4];
    const std::size_t length = putUtf8(c, bytes);
    const std::size_t fits = std::min(length, size - out);
    std::memcpy(buffer + out, bytes, fits);
    out += fits;
    std::memcpy(pending_ + pendingSize_, bytes + fits, length - fits);
    pendingSize_ = static_cast<std::uint8_t>(pendingSize_ + length - fits);
  }
  return static_cast<std::ptrdiff_t>(out);
}
