// The texts the programs write, each kept in code page 932 and in UTF-8; the questions of a mail are in
// questions.h.
//
// The texts are written here once, in UTF-8; their code page 932 bytes are derived while compiling.
// Pipes and files always get code page 932; a terminal whose locale is UTF-8 gets the UTF-8 form.
#pragma once

#include <span>
#include <string_view>

#include "text_cp932.h"

enum class Encoding { Cp932, Utf8 };

struct Text {
  std::string_view cp932;
  std::string_view utf8;

  constexpr std::string_view in(Encoding e) const { return e == Encoding::Utf8 ? utf8 : cp932; }
};

template <cp932::Literal L>
inline constexpr Text text{text_cp932::bytes<L>, L.view()};

namespace texts {

inline constexpr Text banner[] = {
    text<"*************************************************\n">,
    text<"*\t\t\t\t\t\t*\n">,
    text<"*\tザルモリクトヴァンセルピオ\t\t*\n">,
    text<"*\t\t\t\t\t\t*\n">,
    text<"*************************************************\n\n">,
};

inline constexpr Text lineFeed = text<"\n">;

// Messages on standard error. A bad answer's reads
//   "<n>行目: <the question's label>: 入力が数値ではありません:「<the answer, shown safely>」"
// and a value that its field cannot hold
//   "<n>行目: 救助の文面: 256 は 0～255 に入らないため 0 になります".
inline constexpr Text line = text<"行目: ">;
inline constexpr Text argument = text<"番目の引数: ">;  // for the decoder's and encoder's arguments
inline constexpr Text labelEnd = text<": ">;
inline constexpr Text quoteStart = text<":「">;
inline constexpr Text lineTooLong = text<"行が長すぎます">;
inline constexpr Text notANumber = text<"入力が数値ではありません:「">;
inline constexpr Text outOfRange = text<"入力が範囲外です(-2147483648～2147483647):「">;
inline constexpr Text quoteEnd = text<"」\n">;
inline constexpr Text notInField = text<" は 0～">;
inline constexpr Text notInFieldWrite = text<" に入らないため ">;
inline constexpr Text notInFieldEnd = text<" になります\n">;
inline constexpr Text inputEndedEarly = text<"メールが完成する前に入力が終わりました\n">;
// "出力を書き込めませんでした: <the system's reason>"
inline constexpr Text writeFailed = text<"出力を書き込めませんでした">;
// "入力を読めませんでした: <the system's reason>"
inline constexpr Text readFailed = text<"入力を読めませんでした">;

}  // namespace texts
