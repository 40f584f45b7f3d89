/*
 * Turns one suggestion into the words a person reads: the suggested code in the requested
 * encoding, and a phrase for each change that leads to it. The constructor does all the work,
 * appending fixed text parts, positions and characters to one fixed buffer, so the accessors only
 * return views. Typed characters go through shownCharacter, which picks a form by testing the
 * narrowest cases first, while characters of the suggested code come straight from the alphabet
 * tables.
 */
#include "suggestion_words.h"

#include <algorithm>  // min
#include <cstring>    // memcpy

#include "characters.h"
#include "decimal.h"
#include "safe_text.h"

SuggestionWords::SuggestionWords(const Suggestion& s, Encoding e)
    : encoding_(e), cp932_(codeTextOf(s.code)), code_(codeIn(e, cp932_, utf8_)) {
  namespace t = suggestion_texts;
  // With no changes the loop leaves change() empty.
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[k];
    if (k > 0) add(t::changeJoin.in(e));
    switch (c.type) {
      case ChangeType::Replace:
        addPosition(c.position);
        add(t::replaceAt.in(e));
        // The temporary lives until the end of this statement, so its view stays valid while add
        // copies from it.
        add(shownCharacter(c.from, e).view());
        add(t::replaceArrow.in(e));
        addCode(c.to);
        break;
      case ChangeType::Swap:
        addPosition(c.position);
        add(t::swapAt.in(e));
        // A swap stores only the first of two neighbours: position 6 gives 7 and 8.
        addPosition(c.position + 1);
        add(t::swapTail.in(e));
        break;
      case ChangeType::Insert:
        addPosition(c.position);
        add(t::insertAt.in(e));
        addCode(c.to);
        add(t::insertTail.in(e));
        break;
      case ChangeType::Delete:
        addPosition(c.position);
        add(t::deleteAt.in(e));
        add(shownCharacter(c.from, e).view());
        add(t::deleteTail.in(e));
        break;
    }
  }
}

// Clips to the room left, so size_ never passes the end of change_.
void SuggestionWords::add(std::string_view s) {
  const std::size_t n = std::min(s.size(), change_.size() - size_);
  std::memcpy(change_.data() + size_, s.data(), n);
  size_ += n;
}

// Positions are counted from 1, as in the reasons' "<n>文字目".
void SuggestionWords::addPosition(int position) { add(Decimal(position + 1).view()); }

// The value must be a valid, non-negative index into the alphabet: 5 takes bytes 10 and 11 of the
// code page 932 table.
void SuggestionWords::addCode(int value) {
  const std::size_t v = static_cast<std::size_t>(value);
  add(encoding_ == Encoding::Utf8 ? CodeAlphabetUtf8.substr(v * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES)
                                  : std::string_view(&CodeAlphabet[2 * v], 2));
}

ShownCharacter shownCharacter(const TypedCharacter& c, Encoding e) {
  ShownCharacter shown;
  const std::string_view typed = c.view();
  if (c.value < 0 && c.form < 0) {
    shown.add(SafeText(typed, e).view());
    return shown;
  }
  if (typed.size() == 1 && static_cast<unsigned char>(typed[0]) < 0x80) {
    shown.add(typed);
    return shown;
  }
  // The half-width forms: single bytes A1 to DF in code page 932, U+FF61 to U+FF9F in UTF-8.
  int halfWidth = -1;
  if (typed.size() == 1) {
    halfWidth = static_cast<unsigned char>(typed[0]) - characters::HALF_WIDTH_FIRST_BYTE;
  } else {
    char32_t point = 0;
    std::size_t length = 0;
    // Requiring the whole input to be one decoded character keeps other byte pairs out; a two-byte
    // UTF-8 sequence cannot reach this range anyway.
    if (characters::decodeUtf8(typed, 0, point, length) && length == typed.size() &&
        point >= characters::HALF_WIDTH_FIRST && point < characters::HALF_WIDTH_FIRST + characters::HALF_WIDTH_COUNT)
      halfWidth = static_cast<int>(point - characters::HALF_WIDTH_FIRST);
  }
  if (halfWidth >= 0) {
    if (e == Encoding::Cp932) {
      const char single = static_cast<char>(characters::HALF_WIDTH_FIRST_BYTE + halfWidth);
      shown.add({&single, 1});
    } else {
      const char32_t point = characters::HALF_WIDTH_FIRST + static_cast<char32_t>(halfWidth);
      // The range needs exactly three bytes: offset 24 is U+FF79, written EF BD B9, or B9 in code
      // page 932.
      const char utf8[] = {static_cast<char>(0xE0 | point >> 12), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                           static_cast<char>(0x80 | (point & 0x3F))};
      shown.add({utf8, 3});
    }
  } else if (c.value >= 0) {
    const std::size_t v = static_cast<std::size_t>(c.value);
    shown.add(e == Encoding::Utf8 ? CodeAlphabetUtf8.substr(v * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES)
                                  : std::string_view(&CodeAlphabet[2 * v], 2));
  } else {
    // The form is non-negative here, since the first test returned when both were negative.
    const std::size_t k = static_cast<std::size_t>(c.form);
    shown.add(e == Encoding::Utf8 ? NonCodeForms.substr(3 * k, 3) : std::string_view(&NonCodeFormsCp932[2 * k], 2));
  }
  return shown;
}
