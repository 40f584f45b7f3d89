// Fuzz target: arbitrary bytes as a rejected code, for the search for the valid codes near it.
//
//   byte 0  bit 0: CodeRule::Any (else CodeRule::Written).
// The rest is the text.
//
// Every run is checked for: nothing found for a text that is itself a valid code; at most
// SHOWN_SUGGESTIONS shown, ranked by kind and then by the position of the first change; each shown code
// distinct and valid under the rule when its printed form is read back; and its changes, applied to the
// characters of the text as the reader reads them, giving exactly that code. A code found among other
// words lies inside the text and has 17 characters.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "code_reader.h"
#include "mail_record.h"
#include "suggestions.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "suggest_fuzz: %s\n", what);
  std::abort();
}

// The text's characters as code values (-1 for the others), with the changes of `s` applied.
std::vector<int> applied(const std::vector<int>& chars, const Suggestion& s) {
  std::vector<int> v = chars;
  for (int k = 0; k < s.changeCount; ++k) {
    const Change& c = s.changes[k];
    const std::size_t p = c.position;
    switch (c.type) {
      case ChangeType::Replace:
        if (p >= v.size() || v[p] != c.from.value) fail("a replacement names the wrong character");
        v[p] = c.to;
        break;
      case ChangeType::Swap:
        if (p + 1 >= v.size()) fail("a swap past the end");
        std::swap(v[p], v[p + 1]);
        break;
      case ChangeType::Insert:
        if (p > v.size()) fail("an insertion past the end");
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(p), c.to);
        break;
      case ChangeType::Delete:
        if (p >= v.size() || v[p] != c.from.value) fail("a deletion names the wrong character");
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(p));
        break;
    }
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CodeRule rule = (data[0] & 1) ? CodeRule::Any : CodeRule::Written;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // A code among other words: a part of the text that begins and ends with a word, reads as 17
  // characters, and is not the whole text.
  if (const std::string_view words = findCodeWords(text); !words.empty()) {
    if (words.data() < text.data() || words.data() + words.size() > text.data() + text.size())
      fail("the words found lie outside the text");
    if (words.size() == text.size()) fail("the whole text found as words among others");
    if (readCharacters(words, isUtf8(text), {}) != CODE_GROUPS) fail("the words found are not 17 characters");
  }

  const Suggestions found = suggestCodes(text, rule);
  if (found.count < 0 || found.count > SHOWN_SUGGESTIONS || found.more < 0) fail("counts out of range");
  if (found.more > 0 && found.count < SHOWN_SUGGESTIONS) fail("more counted while room was left");
  MailRecord record;
  if (readCode(text, record, rule).ok() && (found.count > 0 || found.more > 0)) fail("a valid code was searched");
  if (found.count == 0) return 0;

  std::vector<TextCharacter> read(text.size() + 1);
  const int n = readCharacters(text, readsAsUtf8(text), read);
  std::vector<int> chars;
  for (int j = 0; j < n; ++j) chars.push_back(read[static_cast<std::size_t>(j)].value);

  for (int i = 0; i < found.count; ++i) {
    const Suggestion& s = found.shown[i];
    const CodeText printed = codeTextOf(s.code);
    if (!readCode({printed.data(), CODE_TEXT_BYTES}, record, rule).ok()) fail("a suggested code is not valid");
    const std::vector<int> v = applied(chars, s);
    if (v.size() != CODE_GROUPS) fail("the changes do not give 17 characters");
    for (int j = 0; j < CODE_GROUPS; ++j)
      if (v[static_cast<std::size_t>(j)] != s.code[j]) fail("the changes do not give the suggested code");
    if ((s.kind == SlipKind::TwoSlips) != (s.changeCount == 2)) fail("two changes but for two slips");
    for (int k = 0; k < i; ++k) {
      const Suggestion& before = found.shown[k];
      if (before.code == s.code) fail("a code suggested twice");
      if (before.kind > s.kind || (before.kind == s.kind && before.changes[0].position > s.changes[0].position))
        fail("out of rank");
    }
  }
  return 0;
}
