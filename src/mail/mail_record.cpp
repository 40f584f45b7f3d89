#include "mail_record.h"

#include <cassert>
#include <cstring>  // memcpy

namespace {

// The bytes that a field covers, gathered into one word, lowest byte first. A field of up to 31 bits
// that starts anywhere in a byte covers at most five bytes.
struct FieldSpan {
  int firstByte;
  int byteCount;
  int shift;
  std::uint64_t mask;
};

FieldSpan spanOf(int firstBit, int width) {
  assert(width >= 1 && width <= 31);
  assert(firstBit >= 0 && firstBit + width <= RECORD_BYTES * 8);
  const int shift = firstBit % 8;
  return {firstBit / 8, (shift + width + 7) / 8, shift, ((std::uint64_t{1} << width) - 1) << shift};
}

}  // namespace

MailRecord::MailRecord() : bits{} { setField(field::kind, KIND); }

void MailRecord::setField(int firstBit, int width, std::int32_t value) {
  const FieldSpan s = spanOf(firstBit, width);
  std::uint64_t word = 0;
  for (int i = 0; i < s.byteCount; ++i) word |= std::uint64_t{bits[s.firstByte + i]} << (8 * i);
  const std::uint64_t v = static_cast<std::uint32_t>(value);
  word = (word & ~s.mask) | ((v << s.shift) & s.mask);
  for (int i = 0; i < s.byteCount; ++i) bits[s.firstByte + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::int32_t MailRecord::getField(int firstBit, int width) const {
  const FieldSpan s = spanOf(firstBit, width);
  std::uint64_t word = 0;
  for (int i = 0; i < s.byteCount; ++i) word |= std::uint64_t{bits[s.firstByte + i]} << (8 * i);
  return static_cast<std::int32_t>((word & s.mask) >> s.shift);
}

const CodeText& MailRecord::encode() {
  normalize();
  updateChecksum();
  render();
  return text;
}

void MailRecord::normalize() {
  // The fixed fields are rewritten whatever they hold, so a hand-set bit there can never reach a code.
  setField(field::kind, KIND);
  setField(field::zero15, 0);
  setField(field::zero101, 0);

  // Purposes above the menu's last entry behave as its last entry; the stored purpose stays as entered.
  const int purpose = getField(field::purpose) > 4 ? 4 : getField(field::purpose);

  // A client of 0 names nobody; 1 stands in for it.
  int client = getField(field::client);
  if (client == 0) client = 1;
  setField(field::client, client);

  if (purpose == 1 || purpose == 2) {
    // Help someone / take me to someone: the mail is about the target, so it also poses as the client.
    // The target field itself is left as it is, even when it is 0.
    const int target = getField(field::target);
    setField(field::client, target == 0 ? 1 : target);
  } else {
    // The other purposes concern the client alone.
    setField(field::target, client);
  }

  if (purpose <= 2) {
    // Only "I want" and "deliver" mails carry an item to search for.
    setField(field::searchItem, DEFAULT_ITEM);
  } else if (getField(field::searchItem) == 0) {
    setField(field::searchItem, 1);
  }

  // Money rewards (types 0 and 1) carry no item.
  if (getField(field::rewardType) < 2) setField(field::rewardItem, DEFAULT_ITEM);
}

void MailRecord::updateChecksum() {
  unsigned sum = CHECKSUM_BASE;
  for (int i = 1; i < RECORD_BYTES; ++i) sum += bits[i];
  bits[0] = static_cast<std::uint8_t>(sum);
}

void MailRecord::render() {
  // Bits 0 to 118 as one 128-bit number in two words; each group is then a shift and a mask instead of
  // a byte-by-byte field read, which keeps encode() at a few nanoseconds.
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  for (int i = 0; i < 8; ++i) low |= std::uint64_t{bits[i]} << (8 * i);
  for (int i = 8; i < RECORD_BYTES; ++i) high |= std::uint64_t{bits[i]} << (8 * (i - 8));
  const auto group = [&](int g) -> unsigned {
    const int bit = 7 * g;
    if (bit + 7 <= 64) return static_cast<unsigned>(low >> bit) & 0x7F;
    if (bit >= 64) return static_cast<unsigned>(high >> (bit - 64)) & 0x7F;
    return static_cast<unsigned>((low >> bit) | (high << (64 - bit))) & 0x7F;
  };

  char* out = text.data();
  for (int j = 0; j < CODE_GROUPS; ++j) {
    if (j == 5 || j == 12) {
      std::memcpy(out, CodeSeparator.data(), 2);
      out += 2;
    }
    std::memcpy(out, &CodeAlphabet[2 * group(GroupOrder[j])], 2);
    out += 2;
  }
  *out = '\0';
}
