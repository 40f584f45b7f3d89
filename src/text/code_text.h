// A code's text in UTF-8: what a UTF-8 terminal or a web page shows of MailRecord::encode()'s code page 932
// text. Header-only and free of I/O, so that every program that shows codes uses the same conversion.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "code_tables.h"
#include "mail_record.h"
#include "texts.h"  // Encoding

using Utf8CodeText = std::array<char, CODE_TEXT_UTF8_BYTES>;

// The UTF-8 form of `code`: each double byte becomes its code character, anything else the separator.
constexpr Utf8CodeText utf8CodeText(const CodeText& code) {
  Utf8CodeText utf8{};
  char* p = utf8.data();
  for (std::size_t i = 0; i < CODE_TEXT_BYTES; i += 2) {
    const int v = codeValueOf(static_cast<unsigned char>(code[i]), static_cast<unsigned char>(code[i + 1]));
    const std::string_view c =
        v < 0 ? CodeSeparatorUtf8
              : CodeAlphabetUtf8.substr(static_cast<std::size_t>(v) * UTF8_CHAR_BYTES, UTF8_CHAR_BYTES);
    for (char b : c) *p++ = b;
  }
  return utf8;
}

// The code in encoding `e`: its own bytes for code page 932, else its UTF-8 form, made in `utf8`.
inline std::string_view codeIn(Encoding e, const CodeText& code, Utf8CodeText& utf8) {
  if (e == Encoding::Cp932) return {code.data(), CODE_TEXT_BYTES};
  utf8 = utf8CodeText(code);
  return {utf8.data(), utf8.size()};
}
