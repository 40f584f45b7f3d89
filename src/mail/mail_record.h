// MailRecord: the 120-bit record of one mail and the text of its code.
//
// The record is 15 bytes. Record bit n is bit (n mod 8) of byte (n div 8), bit 0 being a byte's least
// significant bit; a field of width w at first bit p holds its value's bit k in record bit p+k, so fields
// run little-endian across byte boundaries and may start at any bit. Every field is named by its
// (first bit, width) pair; the pairs below are the only place these numbers are written down.
//
// encode() fixes up the fields that depend on the purpose (normalize), recomputes the checksum in byte 0
// (updateChecksum) and renders record bits 0 to 118, seven bits to a character in GroupOrder, as 17
// characters of CodeAlphabet in groups of 5, 7 and 5 separated by ideographic spaces.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "code_tables.h"

// A field of the record: its first bit and its width.
struct Field {
  int firstBit;
  int width;

  friend constexpr bool operator==(const Field&, const Field&) = default;
};

// The largest value field `f` holds: 2^width - 1.
constexpr std::int32_t largestValue(Field f) { return static_cast<std::int32_t>((std::uint32_t{1} << f.width) - 1); }

// Whether field `f` holds `value` as it is, 0 to 2^width - 1, rather than only its low bits.
constexpr bool fitsField(Field f, std::int64_t value) { return value >= 0 && value <= largestValue(f); }

// The fields in bit order; together they cover bits 0 to 119 with no gaps.
namespace field {
inline constexpr Field checksum{0, 8};  // sum check over bytes 1 to 14
inline constexpr Field kind{8, 4};      // always 5
inline constexpr Field purpose{12, 3};  // purpose of the mail, menu number 0 to 4
inline constexpr Field zero15{15, 4};   // always 0
inline constexpr Field client{19, 9};
inline constexpr Field target{28, 9};      // whom the mail is about
inline constexpr Field searchItem{37, 8};  // item to search for
inline constexpr Field rewardType{45, 4};
inline constexpr Field rewardItem{49, 8};
inline constexpr Field unset57{57, 6};     // never written
inline constexpr Field rescueText{63, 8};  // number of the rescue message text
inline constexpr Field mailId{71, 16};
inline constexpr Field dungeon{87, 7};
inline constexpr Field floor{94, 7};
inline constexpr Field zero101{101, 18};  // always 0
inline constexpr Field bit119{119, 1};    // never written, and in no code group

inline constexpr Field all[] = {checksum,   kind,    purpose,    zero15, client,  target, searchItem, rewardType,
                                rewardItem, unset57, rescueText, mailId, dungeon, floor,  zero101,    bit119};
}  // namespace field

inline constexpr int RECORD_BYTES = 15;
inline constexpr int KIND = 5;

// Whether field::all tiles the record: each field starts where the one before it ends, each fits what
// getField and setField take (1 to 31 bits), and the last ends at the record's last bit.
constexpr bool fieldsTileTheRecord() {
  int next = 0;
  for (const Field& f : field::all) {
    if (f.firstBit != next || f.width < 1 || f.width > 31) return false;
    next += f.width;
  }
  return next == RECORD_BYTES * 8;
}
static_assert(fieldsTileTheRecord(), "the fields, in bit order, cover bits 0 to 119 with no gap or overlap");
static_assert(7 * CODE_GROUPS == field::bit119.firstBit && field::bit119.width == 1,
              "the code groups show bits 0 to 118: every field but bit119");

// 38 bytes of code page 932 code characters and a terminating zero byte.
using CodeText = std::array<char, CODE_TEXT_BYTES + 1>;

class MailRecord {
 public:
  // Zeroes the record and sets `kind` to 5; `text` is left as it is until the first encode().
  MailRecord();

  // Writes the low `width` bits of `value` (two's complement for a negative value) into the field at
  // `firstBit`; every other bit keeps its value. Needs 1 <= width <= 31 and firstBit + width <= 120.
  void setField(int firstBit, int width, std::int32_t value);
  void setField(Field f, std::int32_t value) { setField(f.firstBit, f.width, value); }

  // The field's bits as an unsigned number, 0 to 2^width - 1. Same preconditions as setField.
  std::int32_t getField(int firstBit, int width) const;
  std::int32_t getField(Field f) const { return getField(f.firstBit, f.width); }

  // Runs normalize, updateChecksum and the rendering, and returns `text`, which stays unchanged until
  // the next encode(). Encoding twice with no setField between gives the same record and text.
  const CodeText& encode();

  // Fixes the fields that depend on the purpose and fills in defaults; run by encode().
  void normalize();

  // The bits among 0 to 63 (bit i of the record as bit i of the result) that normalize() would change
  // in a record whose bits 0 to 63 are `lowBits` (bit i as bit i), which are all it depends on. Every
  // field normalize() rewrites lies there but zero101.
  static std::uint64_t lowBitsNormalizeChanges(std::uint64_t lowBits);

  // Byte 0 := (CHECKSUM_BASE + bytes 1 to 14) mod 256; run by encode() after normalize().
  void updateChecksum();

  CodeText text;
  std::array<std::uint8_t, RECORD_BYTES> bits;

 private:
  // The bytes a field covers, gathered into one word, lowest byte first; a field of up to 31 bits that
  // starts anywhere in a byte covers at most five bytes. Inline, so that a call with a constant field
  // folds into a few loads, masks and stores.
  std::uint64_t loadSpan(int firstByte, int byteCount) const {
    std::uint64_t word = 0;
    for (int i = 0; i < byteCount; ++i) word |= std::uint64_t{bits[firstByte + i]} << (8 * i);
    return word;
  }
};

inline void MailRecord::setField(int firstBit, int width, std::int32_t value) {
  assert(width >= 1 && width <= 31);
  assert(firstBit >= 0 && firstBit + width <= RECORD_BYTES * 8);
  const int firstByte = firstBit / 8;
  const int shift = firstBit % 8;
  const int byteCount = (shift + width + 7) / 8;
  const std::uint64_t mask = ((std::uint64_t{1} << width) - 1) << shift;
  std::uint64_t word = loadSpan(firstByte, byteCount);
  word = (word & ~mask) | ((std::uint64_t{static_cast<std::uint32_t>(value)} << shift) & mask);
  for (int i = 0; i < byteCount; ++i) bits[firstByte + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

inline std::int32_t MailRecord::getField(int firstBit, int width) const {
  assert(width >= 1 && width <= 31);
  assert(firstBit >= 0 && firstBit + width <= RECORD_BYTES * 8);
  const int shift = firstBit % 8;
  const std::uint64_t word = loadSpan(firstBit / 8, (shift + width + 7) / 8);
  return static_cast<std::int32_t>((word >> shift) & ((std::uint64_t{1} << width) - 1));
}
