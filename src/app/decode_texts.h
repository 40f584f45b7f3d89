// The messages of mailcode-decode, each kept in code page 932 and in UTF-8 like the dialogue's texts.
//
// A message reads "<number><place>: <reason>:「<the input, escaped>」", the numbers being written between
// the parts at run time.
#pragma once

#include "texts.h"

namespace decode_texts {

// "<n>行目: " for a line of standard input, "<n>番目の引数: " for a command-line argument.
using texts::argument;
using texts::line;

// "コードは17文字ですが、<n>文字あります"
inline constexpr Text wrongLengthHead = text<"コードは17文字ですが、">;
inline constexpr Text wrongLengthTail = text<"文字あります">;
// "<n>文字目がコードの文字ではありません"
inline constexpr Text notACodeCharacter = text<"文字目がコードの文字ではありません">;
inline constexpr Text checksumMismatch = text<"チェックサムが合いません">;
inline constexpr Text notEncoded = text<"メールのコードとしてありえない内容です">;
using texts::lineTooLong;
// "エンコーダが書かない内容です(<field label>)"
inline constexpr Text notWrittenHead = text<"エンコーダが書かない内容です(">;
inline constexpr Text notWrittenTail = text<")">;

// Between the reason and the input, shown safely; texts::quoteEnd closes it.
using texts::quoteStart;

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

}  // namespace decode_texts
