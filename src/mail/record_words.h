// The record as two words and the steps of MailRecord::encode() on them: the fix-ups of normalize, the
// checksum and the rendering of the code. Inline, so that a caller that already holds the record in two
// words (the encoder's quick lines) makes the code in registers and writes it where it is to go.
#pragma once

#include <cstdint>
#include <cstring>  // memcpy
#include <utility>  // integer_sequence

#include "byte_order.h"
#include "code_tables.h"
#include "mail_record.h"

namespace record_words {

// The record as two words: bytes 0 to 7, and bytes 8 to 14 taken as the top of the eight bytes from
// byte 7, so that both are whole-word loads and stores inside the record.
struct Words {
  std::uint64_t low;   // record bits 0 to 63
  std::uint64_t high;  // record bits 64 to 119 as its bits 0 to 55; the top byte 0
};

inline Words load(const std::array<std::uint8_t, RECORD_BYTES>& bits) {
  return {loadLittleEndian64(&bits[0]), loadLittleEndian64(&bits[7]) >> 8};
}

inline void store(std::array<std::uint8_t, RECORD_BYTES>& bits, Words w) {
  storeLittleEndian64(&bits[0], w.low);
  storeLittleEndian64(&bits[7], (w.high << 8) | (w.low >> 56));
}

static_assert(RECORD_BYTES == 15, "two words cover the record");

// Field access within one of the two words; the field's first bit is counted in that word.
constexpr std::uint64_t maskOf(Field f) { return ((std::uint64_t{1} << f.width) - 1) << f.firstBit; }
constexpr unsigned get(std::uint64_t word, Field f) { return static_cast<unsigned>((word & maskOf(f)) >> f.firstBit); }
constexpr std::uint64_t set(std::uint64_t word, Field f, std::uint64_t value) {
  return (word & ~maskOf(f)) | (value << f.firstBit);
}

// Any field's bits from the two words, also one that starts in the low word and ends in the high one; a
// shift and a mask for a constant field.
constexpr unsigned fieldOf(Words w, Field f) {
  const std::uint64_t word = f.firstBit >= 64             ? w.high >> (f.firstBit - 64)
                             : f.firstBit + f.width <= 64 ? w.low >> f.firstBit
                                                          : (w.low >> f.firstBit) | (w.high << (64 - f.firstBit));
  return static_cast<unsigned>(word & ((std::uint64_t{1} << f.width) - 1));
}

// Every field that normalize looks at lies in the low word, but zero101, which lies in the high one.
constexpr bool inLowWord(Field f) { return f.firstBit + f.width <= 64; }

// The words with field `f` set to `value`, which it holds (0 to 2^width - 1): also a field that starts in
// the low word and ends in the high one. A few shifts and masks for a constant field.
constexpr Words withField(Words w, Field f, std::uint64_t value) {
  if (f.firstBit >= 64) {
    w.high = set(w.high, {f.firstBit - 64, f.width}, value);
  } else if (inLowWord(f)) {
    w.low = set(w.low, f, value);
  } else {
    const int lowWidth = 64 - f.firstBit;
    w.low = set(w.low, {f.firstBit, lowWidth}, value & ((std::uint64_t{1} << lowWidth) - 1));
    w.high = set(w.high, {0, f.width - lowWidth}, value >> lowWidth);
  }
  return w;
}
static_assert(inLowWord(field::kind) && inLowWord(field::zero15) && inLowWord(field::purpose) &&
              inLowWord(field::client) && inLowWord(field::target) && inLowWord(field::searchItem) &&
              inLowWord(field::rewardType) && inLowWord(field::rewardItem));
inline constexpr Field ZERO101_IN_HIGH{field::zero101.firstBit - 64, field::zero101.width};
static_assert(ZERO101_IN_HIGH.firstBit >= 0 && ZERO101_IN_HIGH.firstBit + ZERO101_IN_HIGH.width <= 56);

// The words after normalize: the fields that depend on the purpose fixed up, defaults filled in.
inline Words normalized(Words w) {
  std::uint64_t low = w.low;
  // The fixed fields are rewritten whatever they hold, so a hand-set bit there can never reach a code.
  low = set(low, field::kind, KIND);
  low = set(low, field::zero15, 0);
  const std::uint64_t high = set(w.high, ZERO101_IN_HIGH, 0);

  // Purposes above the menu's last entry (5 to 7) take the same ways below as that entry, 4; the
  // stored purpose stays as entered.
  const unsigned purpose = get(low, field::purpose);

  // Each fix-up below picks between values with masks rather than a branch: the purposes of a batch
  // come in no order that a branch could learn.
  const unsigned aboutTarget = 0u - static_cast<unsigned>(purpose == 1 || purpose == 2);  // all ones or 0
  // A client of 0 names nobody; 1 stands in for it.
  const unsigned client = get(low, field::client);
  const unsigned someClient = client | static_cast<unsigned>(client == 0);
  // Help someone / take me to someone: the mail is about the target, so it also poses as the client.
  // The target field itself is left as it is, even when it is 0. The other purposes concern the client
  // alone.
  const unsigned target = get(low, field::target);
  const unsigned someTarget = target | static_cast<unsigned>(target == 0);
  low = set(low, field::client, (someTarget & aboutTarget) | (someClient & ~aboutTarget));
  low = set(low, field::target, (target & aboutTarget) | (someClient & ~aboutTarget));

  // Only "I want" and "deliver" mails carry an item to search for.
  const unsigned searchItem = get(low, field::searchItem);
  const unsigned carriesItem = 0u - static_cast<unsigned>(purpose > 2);
  low = set(low, field::searchItem,
            ((searchItem | static_cast<unsigned>(searchItem == 0)) & carriesItem) | (DEFAULT_ITEM & ~carriesItem));

  // Money rewards (types 0 and 1) carry no item.
  const unsigned rewardItem = get(low, field::rewardItem);
  const unsigned money = 0u - static_cast<unsigned>(get(low, field::rewardType) < 2);
  low = set(low, field::rewardItem, (DEFAULT_ITEM & money) | (rewardItem & ~money));
  return {low, high};
}

// (CHECKSUM_BASE + bytes 1 to 14) mod 256.
inline std::uint8_t checksumOf(Words w) {
  // Bytes 1 to 14 summed in four 16-bit lanes of one word, then the lanes added by one multiply:
  // no lane can exceed 4 * 255, so nothing carries from one lane into the next.
  constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FF;
  const std::uint64_t a = w.low >> 8;
  const std::uint64_t lanes =
      (a & EVEN_BYTES) + ((a >> 8) & EVEN_BYTES) + (w.high & EVEN_BYTES) + ((w.high >> 8) & EVEN_BYTES);
  const auto sum = static_cast<unsigned>((lanes * 0x0001000100010001) >> 48);
  return static_cast<std::uint8_t>(CHECKSUM_BASE + sum);
}

// Normalized words with their checksum in byte 0.
inline Words withChecksum(Words w) {
  w.low = set(w.low, field::checksum, checksumOf(w));
  return w;
}

// The words as encode() stores them: normalized, then the checksum in byte 0.
inline Words encoded(Words w) { return withChecksum(normalized(w)); }

// The value of group g (record bits 7g to 7g+6): a shift and a mask of the two words.
template <int G>
unsigned group(Words w) {
  constexpr int bit = 7 * G;
  if constexpr (bit + 7 <= 64)
    return static_cast<unsigned>(w.low >> bit) & 0x7F;
  else if constexpr (bit >= 64)
    return static_cast<unsigned>(w.high >> (bit - 64)) & 0x7F;
  else
    return static_cast<unsigned>((w.low >> bit) | (w.high << (64 - bit))) & 0x7F;
}

// Puts `value` (0 to 127) as group G into words whose bits there are 0: what group<G> takes out.
template <int G>
void putGroup(Words& w, std::uint64_t value) {
  constexpr int bit = 7 * G;
  if constexpr (bit >= 64) {
    w.high |= value << (bit - 64);
  } else {
    w.low |= value << bit;
    if constexpr (bit + 7 > 64) w.high |= value >> (64 - bit);
  }
}

// Code position J and the separator before it, if any, at their constant places in the text.
template <int J>
void put(char* out, Words w) {
  constexpr int at = 2 * J + (J >= 5 ? 2 : 0) + (J >= 12 ? 2 : 0);  // after the separators before it
  if constexpr (J == 5 || J == 12) std::memcpy(out + at - 2, CodeSeparator.data(), 2);
  std::memcpy(out + at, &CodeAlphabet[2 * group<GroupOrder[J]>(w)], 2);
}

template <int... J>
void render(char* out, Words w, std::integer_sequence<int, J...>) {
  (put<J>(out, w), ...);
  static_assert(2 * CODE_GROUPS + 4 == CODE_TEXT_BYTES);
}

// The code of the encoded words `w` at `out`: its CODE_TEXT_BYTES bytes of code page 932, nothing after.
inline void render(char* out, Words w) { render(out, w, std::make_integer_sequence<int, CODE_GROUPS>{}); }

// Code position J in UTF-8, and the separator before it, if any.
template <int J>
void putUtf8(char* out, Words w) {
  constexpr int at = UTF8_CHAR_BYTES * (J + (J >= 5 ? 1 : 0) + (J >= 12 ? 1 : 0));
  if constexpr (J == 5 || J == 12) std::memcpy(out + at - UTF8_CHAR_BYTES, CodeSeparatorUtf8.data(), UTF8_CHAR_BYTES);
  std::memcpy(out + at, &CodeAlphabetUtf8[UTF8_CHAR_BYTES * group<GroupOrder[J]>(w)], UTF8_CHAR_BYTES);
}

template <int... J>
void renderUtf8(char* out, Words w, std::integer_sequence<int, J...>) {
  (putUtf8<J>(out, w), ...);
  static_assert(UTF8_CHAR_BYTES * (CODE_GROUPS + 2) == CODE_TEXT_UTF8_BYTES);
}

// The same code in UTF-8 at `out`: its CODE_TEXT_UTF8_BYTES bytes, three to a character and a separator.
inline void renderUtf8(char* out, Words w) { renderUtf8(out, w, std::make_integer_sequence<int, CODE_GROUPS>{}); }

}  // namespace record_words
