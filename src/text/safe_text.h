// SafeText: input made fit to show in a message, on any terminal.
//
// A character passes as it is only when it is printable by Unicode's classes (printable.h) and the
// message stream has the input's own encoding (UTF-8 typed on a UTF-8 terminal, code page 932 into a
// code page 932 stream): a letter, number, punctuation or symbol, the space or U+3000, or a combining mark
// that follows a shown character other than a space. Everything else is shown as \xHH a byte: control, format,
// private-use, unassigned and default-ignorable code points, noncharacters, other separators, a mark with no base
// before it, invalid or cut sequences, and characters of the other encoding. A backslash is \\, so
// that a typed "\x1B" and a real ESC never look alike. Input is taken as UTF-8 when it is valid UTF-8,
// else as code page 932, as the code reader takes it. At most the first CUT bytes are shown, never
// ending inside a character, and "..." after them when there was more.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "texts.h"

// The first bytes of a bad answer or code, kept for the message that reports it.
struct Snippet {
  static constexpr std::size_t CAPACITY = 40;
  std::array<unsigned char, CAPACITY> bytes{};
  std::size_t size = 0;
  bool truncated = false;  // the input went on beyond CAPACITY bytes
};

class SafeText {
 public:
  static constexpr std::size_t CUT = Snippet::CAPACITY;
  static constexpr std::string_view ELLIPSIS = "...";
  static constexpr std::size_t CAPACITY = CUT * 4 + ELLIPSIS.size();

  // `bytes` shown for a stream in encoding `stream`; `cut` says that they are the start of more.
  SafeText(std::string_view bytes, Encoding stream, bool cut = false);
  SafeText(const Snippet& snippet, Encoding stream)
      : SafeText({reinterpret_cast<const char*>(snippet.bytes.data()), snippet.size}, stream, snippet.truncated) {}
  // For a stream that takes only ASCII: everything else is escaped.
  static SafeText ascii(std::string_view bytes);

  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  enum class Stream { Ascii, Utf8, Cp932 };
  SafeText(std::string_view bytes, Stream stream, bool cut);
  void escape(std::string_view bytes);
  void pass(std::string_view bytes);

  std::array<char, CAPACITY> chars_{};
  std::size_t size_ = 0;
};
