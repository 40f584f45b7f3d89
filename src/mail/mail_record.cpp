#include "mail_record.h"

#include <bit>      // endian
#include <cstddef>
#include <cstring>  // memcpy
#include <utility>  // integer_sequence

namespace {

// `count` (at most 8) record bytes from `p` as one word, the first byte lowest.
std::uint64_t loadWord(const std::uint8_t* p, int count) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, static_cast<std::size_t>(count));
  } else {
    for (int i = 0; i < count; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  }
  return word;
}

}  // namespace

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
  // Bytes 1 to 14 summed in four 16-bit lanes of one word, then the lanes added by one multiply:
  // no lane can exceed 4 * 255, so nothing carries from one lane into the next.
  constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FF;
  const std::uint64_t a = loadWord(&bits[1], 8);
  const std::uint64_t b = loadWord(&bits[9], RECORD_BYTES - 9);
  const std::uint64_t lanes = (a & EVEN_BYTES) + ((a >> 8) & EVEN_BYTES) + (b & EVEN_BYTES) + ((b >> 8) & EVEN_BYTES);
  const auto sum = static_cast<unsigned>((lanes * 0x0001000100010001) >> 48);
  bits[0] = static_cast<std::uint8_t>(CHECKSUM_BASE + sum);
}

void MailRecord::render() {
  // Bits 0 to 118 as one 128-bit number in two words; each group is then a shift and a mask instead of
  // a byte-by-byte field read, which keeps encode() at a few nanoseconds.
  const std::uint64_t low = loadWord(&bits[0], 8);
  const std::uint64_t high = loadWord(&bits[8], RECORD_BYTES - 8);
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
