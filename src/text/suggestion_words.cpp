#include "suggestion_words.h"

#include <algorithm>  // min
#include <cstring>    // memcpy

#include "decimal.h"
#include "safe_text.h"

SuggestionWords::SuggestionWords(const Suggestion& s, Encoding e)
    : encoding_(e), cp932_(codeTextOf(s.code)), code_(codeIn(e, cp932_, utf8_)) {
  namespace t = suggestion_texts;
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[k];
    if (k > 0) add(t::changeJoin.in(e));
    switch (c.type) {
      case ChangeType::Replace:
        addPosition(c.position);
        add(t::replaceAt.in(e));
        addCharacter(c.from);
        add(t::replaceArrow.in(e));
        addCode(c.to);
        break;
      case ChangeType::Swap:
        addPosition(c.position);
        add(t::swapAt.in(e));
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
        addCharacter(c.from);
        add(t::deleteTail.in(e));
        break;
    }
  }
}

void SuggestionWords::add(std::string_view s) {
  const std::size_t n = std::min(s.size(), change_.size() - size_);
  std::memcpy(change_.data() + size_, s.data(), n);
  size_ += n;
}

// Positions are counted from 1, as in the reasons' "<n>文字目".
void SuggestionWords::addPosition(int position) { add(Decimal(position + 1).view()); }

void SuggestionWords::addCode(int value) {
  const std::size_t v = static_cast<std::size_t>(value);
  add(encoding_ == Encoding::Utf8 ? CodeAlphabetUtf8.substr(v * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES)
                                  : std::string_view(&CodeAlphabet[2 * v], 2));
}

// A code character as the alphabet writes it, whatever form was typed (0 shows as ０, ｹ as ケ), and a
// character of slips.h's as the table writes it; only anything else is the input itself, shown safely.
void SuggestionWords::addCharacter(const TypedCharacter& c) {
  if (c.value >= 0) {
    addCode(c.value);
  } else if (c.form >= 0) {
    const std::size_t k = static_cast<std::size_t>(c.form);
    add(encoding_ == Encoding::Utf8 ? NonCodeForms.substr(3 * k, 3) : std::string_view(&NonCodeFormsCp932[2 * k], 2));
  } else {
    add(SafeText(c.view(), encoding_).view());
  }
}
