// Codes near a rejected text: the valid codes that one of the usual slips of hand copying (slips.h) would
// have turned into it, likeliest first, each with what was changed.
//
// The text is read as parseCode reads it, but any character may stand anywhere (readCharacters), so that a
// wrong character can be put right too. The search then tries the kinds of slip in the order of SlipKind:
// with 17 characters one character in the other script, one look-alike, two neighbours swapped, two slips
// of the first two kinds, any one character; with 16 one character left out, with 18 one too many. It
// leans on the checksum: a code is right only when CHECKSUM_BASE and a weight per group add up to 0 mod
// 256, and no two values of a group weigh the same, so at each position at most one value gives a right
// checksum. That value is found by one look-up instead of by trying all 128, and only such candidates get
// the full check (readCodeValues, and checkWritten under CodeRule::Written). Nothing here allocates.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "code_reader.h"
#include "slips.h"

// A character as the text held it.
struct TypedCharacter {
  std::int16_t value = -1;      // its code value, or -1 when it is no code character
  std::int16_t form = -1;       // its place in NonCodeForms, or -1
  std::array<char, 4> bytes{};  // as typed, in the text's encoding
  std::uint8_t size = 0;

  std::string_view view() const { return {bytes.data(), size}; }
};

enum class ChangeType : std::uint8_t {
  Replace,  // `from` at `position` becomes `to`
  Swap,     // the characters at `position` and `position` + 1 change places
  Insert,   // `to` is put in at `position`: one character had been left out
  Delete,   // `from` at `position` goes: it was one too many
};

// One change from the text to a suggested code. Positions count from 0 among the text's characters,
// white space left out; for Insert, the place of the new character in the code.
struct Change {
  ChangeType type = ChangeType::Replace;
  std::uint8_t position = 0;
  TypedCharacter from;  // Replace and Delete: the character of the text
  std::uint8_t to = 0;  // Replace and Insert: the code value put there
};

struct Suggestion {
  CodeValues code{};
  SlipKind kind = SlipKind::AnyOne;
  std::uint8_t changeCount = 0;  // 2 for SlipKind::TwoSlips, else 1
  std::array<Change, 2> changes{};
};

// At most this many suggestions are kept; the rest are only counted.
inline constexpr int SHOWN_SUGGESTIONS = 5;

struct Suggestions {
  std::array<Suggestion, SHOWN_SUGGESTIONS> shown{};
  int count = 0;  // suggestions in `shown`
  int more = 0;   // valid codes found beyond those
};

// The valid codes (under `rule`) one slip away from `text`, ranked by SlipKind and then by the position
// of the first change: the first SHOWN_SUGGESTIONS of them, and how many more there were. None when
// `text` is itself a valid code, or has fewer than 16 or more than 18 characters.
// WARNING: this function is run for every rejected code of a batch; please benchmark any changes to it.
Suggestions suggestCodes(std::string_view text, CodeRule rule = CodeRule::Written);
