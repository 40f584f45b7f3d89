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

}  // namespace decode_texts
