// SafeText: input made fit to show in a message, on any terminal.
//
// A character passes as it is only when it is printable by Unicode's classes (printable.h) and the
// message stream can hold it: UTF-8 typed on a UTF-8 terminal, code page 932 into a code page 932 stream,
// and UTF-8 into a code page 932 stream where code page 932 has the character (it is converted): a
// letter, number, punctuation or symbol, the space or U+3000, or (in UTF-8) a combining mark that follows
// a shown character other than a space. Everything else is shown as \xHH a byte: control, format,
// private-use, unassigned and default-ignorable code points, noncharacters, other separators, a mark with
// no base before it, invalid or cut sequences, and characters that the stream's encoding lacks. A
// backslash is \\, so that a typed "\x1B" and a real ESC never look alike. Input is taken as UTF-8 when
// it is valid UTF-8, else as code page 932, as the code reader takes it. At most the first SHOWN
// characters are shown; "..." follows when there was more, with how many characters more
// ("(ほか12文字)"), or at least how many when only the start of the input was given ("(ほか3文字以上)").
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "texts.h"

namespace safe_texts {

// After the characters shown: "...(ほか<n>文字)", or "...(ほか<n>文字以上)" when the input went on.
inline constexpr Text moreHead = text<"(ほか">;
inline constexpr Text moreTail = text<"文字)">;
inline constexpr Text atLeastTail = text<"文字以上)">;

}  // namespace safe_texts

// The first bytes of a bad answer or code, kept for the message that reports it: room for the
// characters a message shows, at four bytes each.
struct Snippet {
  static constexpr std::size_t CAPACITY = 4 * 64;
  std::array<unsigned char, CAPACITY> bytes{};
  std::size_t size = 0;
  bool truncated = false;  // the input went on beyond CAPACITY bytes
};

class SafeText {
 public:
  static constexpr std::size_t SHOWN = Snippet::CAPACITY / 4;
  static constexpr std::string_view ELLIPSIS = "...";
  // Each character shown as at most four escaped bytes, then the ellipsis and the count after it.
  static constexpr std::size_t CAPACITY = SHOWN * 16 + ELLIPSIS.size() + 48;

  // `bytes` shown for a stream in encoding `stream`; `cut` says that they are the start of more.
  SafeText(std::string_view bytes, Encoding stream, bool cut = false);
  SafeText(const Snippet& snippet, Encoding stream)
      : SafeText({reinterpret_cast<const char*>(snippet.bytes.data()), snippet.size}, stream, snippet.truncated) {}
  // For a stream that takes only ASCII: everything else is escaped, and the count is in English.
  static SafeText ascii(std::string_view bytes);

  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  enum class Stream { Ascii, Utf8, Cp932 };
  SafeText(std::string_view bytes, Stream stream, bool cut);
  void escape(std::string_view bytes);
  void pass(std::string_view bytes);
  void addMore(std::size_t more, Stream stream, bool cut);

  std::array<char, CAPACITY> chars_{};
  std::size_t size_ = 0;
  bool counting_ = false;  // past the characters shown: nothing more is added
};
