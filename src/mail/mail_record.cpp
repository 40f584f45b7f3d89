#include "mail_record.h"

#include <cstring>  // memcpy
#include <utility>  // integer_sequence

MailRecord::MailRecord() : bits{} { setField(field::kind, KIND); }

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

  // Unrolled over the positions, so each group's shift and place in the text are constants.
  char* const out = text.data();
  const auto put = [&]<int J>(std::integral_constant<int, J>) {
    constexpr int at = 2 * J + (J >= 5 ? 2 : 0) + (J >= 12 ? 2 : 0);  // after the separators before it
    if constexpr (J == 5 || J == 12) std::memcpy(out + at - 2, CodeSeparator.data(), 2);
    std::memcpy(out + at, &CodeAlphabet[2 * group(GroupOrder[J])], 2);
  };
  [&]<int... J>(std::integer_sequence<int, J...>) {
    (put(std::integral_constant<int, J>{}), ...);
  }(std::make_integer_sequence<int, CODE_GROUPS>{});
  static_assert(2 * CODE_GROUPS + 4 == CODE_TEXT_BYTES);
  out[CODE_TEXT_BYTES] = '\0';
}
