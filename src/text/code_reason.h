// Why a code was rejected, in words: the reason part of the decoder's messages, shared with every other
// place that reads codes for a person.
#pragma once

#include <string_view>

#include "code_reader.h"
#include "text_buffer.h"
#include "texts.h"

namespace reason_texts {

// "コードは17文字ですが、<n>文字あります"
inline constexpr Text wrongLengthHead = text<"コードは17文字ですが、">;
inline constexpr Text wrongLengthTail = text<"文字あります">;
// "<n>文字目がコードの文字ではありません"
inline constexpr Text notACodeCharacter = text<"文字目がコードの文字ではありません">;
// What the rest say of the code: most often, one character or two were copied wrong.
inline constexpr Text copiedWrong = text<"(どこかの文字が写し間違っています)">;
inline constexpr Text checksumMismatch = text<"チェックサムが合いません">;
inline constexpr Text notEncoded = text<"どのメールのコードにもならない内容です">;
// No question sets those bits.
inline constexpr Text unsetBits = text<"どの質問にもない部分に値があります">;
// "<field label>が <value> ですが、このメールでは <expected> のはずです"
inline constexpr Text fieldHead = text<"が ">;
inline constexpr Text fieldMiddle = text<" ですが、このメールでは ">;
inline constexpr Text fieldTail = text<" のはずです">;

}  // namespace reason_texts

class CodeReason {
 public:
  // The reason for `check` (which must not be ok()) in encoding `e`, e.g. "チェックサムが合いません" or
  // "コードは17文字ですが、16文字あります".
  CodeReason(const CodeCheck& check, Encoding e);

  std::string_view view() const { return chars_.view(); }

 private:
  void add(std::string_view s) { chars_.add(s); }
  void add(int number);

  TextBuffer<256> chars_;
};
