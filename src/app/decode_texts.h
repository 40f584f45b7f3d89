// The messages of mailcode-decode, each kept in code page 932 and in UTF-8 like the dialogue's texts.
//
// A message reads "<number><place>: <reason>:「<the input, escaped>」", the numbers being written between
// the parts at run time.
#pragma once

#include "texts.h"

namespace decode_texts {

// "<n>行目: " for a line of standard input, "<n>番目の引数: " for a command-line argument.
inline constexpr Text line = text<"行目: ">;
inline constexpr Text argument = text<"番目の引数: ">;

// "コードは17文字ですが、<n>文字あります"
inline constexpr Text wrongLengthHead = text<"コードは17文字ですが、">;
inline constexpr Text wrongLengthTail = text<"文字あります">;
// "<n>文字目がコードの文字ではありません"
inline constexpr Text notACodeCharacter = text<"文字目がコードの文字ではありません">;
inline constexpr Text checksumMismatch = text<"チェックサムが合いません">;
inline constexpr Text notEncoded = text<"メールのコードとしてありえない内容です">;
inline constexpr Text lineTooLong = text<"行が長すぎます">;
// "エンコーダが書かない内容です(<field label>)"
inline constexpr Text notWrittenHead = text<"エンコーダが書かない内容です(">;
inline constexpr Text notWrittenTail = text<")">;

// Between the reason and the escaped input; texts::quoteEnd closes it.
inline constexpr Text quoteStart = text<":「">;

}  // namespace decode_texts
