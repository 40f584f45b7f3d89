// Reading a mail code back into its record: the inverse of MailRecord::encode().
//
// Codes are copied by hand, so the text side is lenient about form and strict about content. A text is
// taken as UTF-8 when it is valid UTF-8 and as code page 932 otherwise (a double-byte code character in
// code page 932 always has a lead byte 81..83, which can never begin a UTF-8 character). Only half-width
// katakana can make code page 932 text valid UTF-8 too (a byte C2..DF before one of 80..BF), and what
// that reads as in UTF-8, U+0080..U+07FF, is never a code character: so a valid UTF-8 text in which code
// page 932 finds fewer characters that are no code character is read as code page 932. White space
// anywhere is ignored: ASCII space, \t \n \v \f \r and U+3000 IDEOGRAPHIC SPACE in either encoding, so
// the printed form with its separators and the bare 17 characters both read. The narrow forms of a code
// character stand for it: its ASCII form (0-9, A-Z without I and O, and ! # $ % & ( ) * ? @ + = >) and
// its half-width katakana (U+FF61..U+FF9F, single bytes A1..DF in code page 932; ｹ for ケ, ｢ for 「).
// Lower-case letters and everything else outside the alphabet are rejected.
//
// The record side then checks what the encoder guarantees: the checksum in byte 0, `kind` = 5 and
// `zero15` = `zero101` = 0; and, unless asked to accept any such record, that the record is one the encoder
// writes: bits 57 to 62 clear, and the fields that the purpose fixes up (client and target, the search item,
// the reward item) as encoding the record again would leave them. Two slips between look-alike characters
// often keep the checksum; this catches most of them. Nothing here allocates or throws; every problem
// comes back as a value.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "code_tables.h"
#include "mail_record.h"

enum class CodeError {
  None,
  WrongLength,        // position: the number of code characters found (anything but 17)
  NotACodeCharacter,  // position: 1-based place, among the non-space characters, of the first bad one
  ChecksumMismatch,   // byte 0 differs from (CHECKSUM_BASE + bytes 1 to 14) mod 256
  NotEncoded,         // `kind` is not 5, or `zero15` or `zero101` is not 0: no encoder writes this record
  NotWritten,         // field: the first field (in bit order) that no encoder writes as the code holds it
};

// How strict readCode is about the record's content.
enum class CodeRule {
  Written,  // only records the encoder writes
  Any,      // any record with a right checksum and right fixed fields
};

struct CodeCheck {
  CodeError error = CodeError::None;
  int position = 0;   // see CodeError; 0 where it says nothing
  Field field{0, 0};  // with NotWritten: unset57, client, target, searchItem or rewardItem
  // With NotWritten for a field: the value the code holds there, and the value an encoder writes there
  // for the rest of the mail.
  int value = 0;
  int expected = 0;

  constexpr bool ok() const { return error == CodeError::None; }
  friend constexpr bool operator==(const CodeCheck&, const CodeCheck&) = default;
};

// The value (0 to 127) shown at each of the 17 code positions, position 0 first.
using CodeValues = std::array<std::uint8_t, CODE_GROUPS>;

// Value of the code character with Unicode code point `c`, or -1; the ASCII and half-width forms count
// as their wide characters.
int codeValueOfCodePoint(char32_t c);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool isUtf8(std::string_view text);

// Reads the code characters of `text` into `values`. Only the character level is checked here: every
// non-space character must be a code character, and there must be exactly 17 of them. On an error
// `values` holds what was read before it.
CodeCheck parseCode(std::string_view text, CodeValues& values);

// Whether parseCode reads `text` as UTF-8 (else as code page 932).
bool readsAsUtf8(std::string_view text);

// One character of a code text, white space left out: its code value and where its bytes lie.
struct TextCharacter {
  std::int16_t value;    // 0 to 127 for a code character in any of its forms, -1 for any other character
  std::uint32_t offset;  // of its first byte in the text
  std::uint8_t size;     // its bytes: 1 to 4; 1 for a byte that is no character
};

// Reads `text` as UTF-8 or as code page 932 (`utf8`) into `out`, as parseCode reads it; returns the
// number of characters, which may be more than out.size(): only the first out.size() are written.
int readCharacters(std::string_view text, bool utf8, std::span<TextCharacter> out);

// Where a code stands in `text` among other words, as people paste one into a line of chat: its three
// groups of 5, 7 and 5 characters as words in a row, or its 17 characters as one word, words being
// apart by white space as parseCode knows it. The bytes from the first of those words to the end of the
// last, to be read as if they stood alone; empty when no such run of words stands in `text`, when more
// than one does, or when the run is all there is (then `text` is read as it is). The characters of the
// words may be any: a run whose characters are not all right is still what was meant as the code.
std::string_view findCodeWords(std::string_view text);

// The printed form of `values` in code page 932: 17 characters in groups of 5, 7 and 5, separated by
// ideographic spaces, and a zero byte, as MailRecord::encode() writes it.
CodeText codeTextOf(const CodeValues& values);

// Writes `values` (the low 7 bits of each) into the groups that GroupOrder places at their positions,
// with bit 119 = 0, so that `record.bits` is the record that the code shows; `record.text` is left as
// it is. Then checks the checksum, then the fields that the encoder fixes. The bits are written even
// when the check fails, so a caller can look at what a damaged code holds.
CodeCheck readCodeValues(const CodeValues& values, MailRecord& record);

// NotWritten with the first field that encoding `record` again would change (or unset57 when bits 57 to
// 62 are not clear), or None. Looks only at those fields; the checksum is readCodeValues' business.
CodeCheck checkWritten(const MailRecord& record);
// The same for a record whose bits 0 to 63 are `lowBits` (bit i as bit i): every field it looks at is there.
CodeCheck checkWritten(std::uint64_t lowBits);

// parseCode, then readCodeValues, then (under CodeRule::Written) checkWritten; `record` is written only
// when the characters were all right.
CodeCheck readCode(std::string_view text, MailRecord& record, CodeRule rule = CodeRule::Written);
