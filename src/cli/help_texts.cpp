/*
 * Fills the numbered places of a help text in one pass from left to right; inserted values are not
 * scanned again, so a %1 inside a value stays as it is.
 */
#include "help_texts.h"

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string text;
  text.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A % that ends the pattern has no digit after it and is kept as an ordinary character.
    if (c != '%' || i + 1 == pattern.size()) {
      text += c;
      continue;
    }
    const char next = pattern[++i];
    // For '1' this is 0, the index of the first value. A character below '1' wraps to a huge
    // number, so n counts only after the range check below.
    const std::size_t n = static_cast<std::size_t>(next - '1');
    if (next == '%')
      text += '%';
    else if (next >= '1' && next <= '9' && n < values.size())
      text += values.begin()[n];
    else
      text.append({c, next});  // no value for it: left as written, for the tests to find
  }
  return text;
}
