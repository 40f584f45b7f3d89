// The messages of mailcode-encode, each kept in code page 932 and in UTF-8 like the dialogue's texts.
//
// A message reads "<number><place>: <reason>:「<the word, shown safely>」", the numbers being written
// between the parts at run time.
#pragma once

#include "texts.h"

namespace encode_texts {

// "<n>行目: " for a line of standard input, "<n>番目の引数: " for a command-line argument.
using texts::argument;
using texts::line;

// "<name> は 0～<largest> の数です": the value is no decimal number that the field holds.
inline constexpr Text rangeHead = text<" は 0～">;
inline constexpr Text rangeTail = text<" の数です">;
inline constexpr Text unknownName = text<"知らない名前です">;
inline constexpr Text repeatedName = text<"名前が二度あります">;
inline constexpr Text notNameValue = text<"名前=値 の形ではありません">;
// A line that begins with '{' but is no JSON object.
inline constexpr Text notJsonObject = text<"JSON のオブジェクトとして読めません">;
using texts::lineTooLong;

// Said at a terminal when the mails are to be typed; how to end the input follows it.
inline constexpr Text typeMails = text<"メールを1行に1つ、名前=値 の形で入力してください">;

// Between the reason and the word; texts::quoteEnd closes it.
using texts::quoteStart;

}  // namespace encode_texts
