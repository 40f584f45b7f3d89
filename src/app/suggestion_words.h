// A suggested code and what was changed to reach it, in words for a person: the decoder's "もしかして"
// lines, shared with every other place that shows suggestions.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "code_text.h"
#include "suggestions.h"
#include "texts.h"

class SuggestionWords {
 public:
  // `s` in encoding `e`.
  SuggestionWords(const Suggestion& s, Encoding e);

  // The code in its printed form: 17 characters in groups of 5, 7 and 5.
  std::string_view code() const { return code_; }
  // What was changed, e.g. "7文字目 け→ケ" or "7文字目と8文字目を入れ替え"; a character of the text that is
  // no code character is shown safely (see SafeText).
  std::string_view change() const { return {change_.data(), size_}; }

 private:
  void add(std::string_view s);
  void addPosition(int position);
  void addCharacter(const TypedCharacter& c);
  void addCode(int value);

  Encoding encoding_;
  CodeText cp932_;
  Utf8CodeText utf8_;
  std::string_view code_;
  std::array<char, 512> change_{};
  std::size_t size_ = 0;
};
