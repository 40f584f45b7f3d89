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

using texts::lineTooLong;

// Said at a terminal when the codes are to be typed; how to end the input follows it.
inline constexpr Text typeCodes = text<"コードを1行に1つ入力してください">;

// Between the reason and the input, shown safely; texts::quoteEnd closes it.
using texts::quoteStart;

}  // namespace decode_texts
