#include "mail_record.h"

#include "record_words.h"

using namespace record_words;

MailRecord::MailRecord() : bits{} { setField(field::kind, KIND); }

const CodeText& MailRecord::encode() {
  // The record is loaded once and kept in two words through every step.
  const Words w = encoded(load(bits));
  store(bits, w);
  render(text.data(), w);
  text[CODE_TEXT_BYTES] = '\0';
  return text;
}

void MailRecord::normalize() { store(bits, normalized(load(bits))); }

std::uint64_t MailRecord::lowBitsNormalizeChanges(std::uint64_t lowBits) {
  // The high word can be 0 because normalized() derives low from low alone; XOR keeps the
  // differing bits.
  return normalized({lowBits, 0}).low ^ lowBits;
}

// The sum skips byte 0, so an old checksum there does not affect the new one.
void MailRecord::updateChecksum() { bits[0] = checksumOf(load(bits)); }
