// A mail's code in UTF-8, for the places that show it in that encoding.
#pragma once

#include <array>
#include <string_view>

#include "code_tables.h"
#include "mail_record.h"

// The 17 code characters and the two separators, three bytes each.
using Utf8CodeText = std::array<char, CODE_TEXT_BYTES / 2 * UTF8_CHAR_BYTES>;

// The UTF-8 form of the code page 932 `code` that MailRecord::encode() rendered.
inline Utf8CodeText utf8CodeText(const CodeText& code) {
  Utf8CodeText utf8;
  auto* p = utf8.data();
  for (std::size_t i = 0; i < CODE_TEXT_BYTES; i += 2) {
    const int v = codeValueOf(static_cast<unsigned char>(code[i]), static_cast<unsigned char>(code[i + 1]));
    const std::string_view c =
        v < 0 ? CodeSeparatorUtf8 : CodeAlphabetUtf8.substr(static_cast<std::size_t>(v) * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES);
    for (char b : c) *p++ = b;
  }
  return utf8;
}
