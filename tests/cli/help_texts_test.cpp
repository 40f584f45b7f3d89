#include "help_texts.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "iconv_helper.h"

namespace {

// Every text of a table, named, in the order of HelpTexts.
std::vector<std::pair<const char*, Text>> entries(const HelpTexts& h) {
  return {{"mailcode", h.mailcode},
          {"decode", h.decode},
          {"encode", h.encode},
          {"sharedOptions", h.sharedOptions},
          {"bothStreams", h.bothStreams},
          {"errorStream", h.errorStream},
          {"unknownOption", h.unknownOption},
          {"takesNoValue", h.takesNoValue},
          {"unexpectedArgument", h.unexpectedArgument},
          {"invalidEncoding", h.invalidEncoding},
          {"encodingNeedsValue", h.encodingNeedsValue},
          {"tryHelp", h.tryHelp}};
}

// The markers of a text, in order: "%1%2" for a text that has %1 and then %2.
std::string markers(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%') found += text.substr(i++, 2);
  return found;
}

// A translation keeps the markers of the English text, each once, and its code page 932 form is the
// same text as its UTF-8 one.
TEST(HelpTexts, TheJapaneseTableMatchesTheEnglishOne) {
  const auto english = entries(EnglishHelp);
  const auto japanese = entries(JapaneseHelp);
  ASSERT_EQ(english.size(), japanese.size());
  for (std::size_t i = 0; i < english.size(); ++i) {
    const auto& [name, en] = english[i];
    const Text& ja = japanese[i].second;
    std::string sorted = markers(ja.utf8);
    std::sort(sorted.begin(), sorted.end());
    std::string expected = markers(en.utf8);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << name;
    EXPECT_EQ(en.cp932, en.utf8) << name << " is not ASCII";
    EXPECT_EQ(std::string(ja.cp932), toCp932(ja.utf8)) << name;
    EXPECT_NE(ja.utf8, en.utf8) << name << " is not translated";
  }
}

TEST(HelpTexts, FilledInOrderOfTheirNumbers) {
  EXPECT_EQ(filled("%2 then %1", {"a", "b"}), "b then a");
  EXPECT_EQ(filled("100%% of %1.", {"x"}), "100% of x.");
  EXPECT_EQ(filled("%1%1", {"ab"}), "abab");
  EXPECT_EQ(filled("%3 and %", {"a"}), "%3 and %");  // left as written, for the tests to find
}

}  // namespace
