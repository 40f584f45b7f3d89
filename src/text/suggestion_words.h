// A suggested code and what was changed to reach it, in words for a person: the decoder's "もしかして"
// lines, shared with every other place that shows suggestions.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "code_text.h"
#include "suggestions.h"
#include "text_buffer.h"
#include "texts.h"

namespace suggestion_texts {

// After a rejected code, a line for each valid code one slip away, likeliest first:
//   "<n>行目: もしかして <the code> (<what was changed>)"
// the change being "7文字目 け→ケ", two of those joined by "、", "7文字目と8文字目を入れ替え",
// "7文字目に ケ を挿入" (one left out) or "18文字目の ケ を削除" (one too many); then, when more were found
// than are shown, "<n>行目: ほかに <count> 件".
inline constexpr Text maybe = text<"もしかして ">;
inline constexpr Text changeStart = text<" (">;
inline constexpr Text changeEnd = text<")\n">;
inline constexpr Text replaceAt = text<"文字目 ">;
inline constexpr Text replaceArrow = text<"→">;
inline constexpr Text changeJoin = text<"、">;
inline constexpr Text swapAt = text<"文字目と">;
inline constexpr Text swapTail = text<"文字目を入れ替え">;
inline constexpr Text insertAt = text<"文字目に ">;
inline constexpr Text insertTail = text<" を挿入">;
inline constexpr Text deleteAt = text<"文字目の ">;
inline constexpr Text deleteTail = text<" を削除">;
inline constexpr Text moreHead = text<"ほかに ">;
inline constexpr Text moreTail = text<" 件\n">;

}  // namespace suggestion_texts

// A character of the text as SuggestionWords shows it in encoding `e`: an ASCII or half-width form as that
// form (O stays O, ﾝ stays ﾝ); a wide code character, or one of slips.h's, as the table writes it; anything
// else the input itself, shown safely (see SafeText), which takes at most 16 bytes for its 4.
using ShownCharacter = TextBuffer<32>;
ShownCharacter shownCharacter(const TypedCharacter& c, Encoding e);

class SuggestionWords {
 public:
  // `s` in encoding `e`.
  SuggestionWords(const Suggestion& s, Encoding e);

  // The code in its printed form: 17 characters in groups of 5, 7 and 5.
  std::string_view code() const { return code_; }
  // What was changed, e.g. "7文字目 け→ケ" or "7文字目と8文字目を入れ替え"; a character of the text is shown
  // as it was typed (ﾝ as ﾝ, 0 as 0), and one that is no code character safely (see SafeText).
  std::string_view change() const { return {change_.data(), size_}; }

 private:
  void add(std::string_view s);
  void addPosition(int position);
  void addCode(int value);

  Encoding encoding_;
  CodeText cp932_;
  Utf8CodeText utf8_;
  std::string_view code_;
  std::array<char, 512> change_{};
  std::size_t size_ = 0;
};
