/*
 * Checks that the code page 932 bytes stored with the texts listed here equal what iconv makes of
 * their UTF-8 at run time, then pins one text to literal bytes so that the converter is not the
 * sole authority.
 */
#include "texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_texts.h"
#include "iconv_helper.h"

namespace {

TEST(Texts, CompileTimeCodePage932MatchesIconv) {
  std::vector<Text> all;
  // Each array becomes a span first, since the list in braces needs one element type and the
  // arrays may differ in length.
  for (const auto& group : {std::span<const Text>(texts::banner), std::span<const Text>(texts::purpose),
                            std::span<const Text>(texts::dungeon), std::span<const Text>(texts::floor),
                            std::span<const Text>(texts::rescueText), std::span<const Text>(texts::mailId),
                            std::span<const Text>(texts::client), std::span<const Text>(texts::target),
                            std::span<const Text>(texts::searchItem), std::span<const Text>(texts::rewardType),
                            std::span<const Text>(texts::rewardItem), std::span<const Text>(texts::goOn)})
    all.insert(all.end(), group.begin(), group.end());
  for (const Text& t : {texts::lineFeed, texts::notANumber, texts::outOfRange, texts::quoteEnd, texts::inputEndedEarly,
                        texts::writeFailed})
    all.push_back(t);
  namespace d = decode_texts;
  for (const Text& t : {d::line, d::argument, d::wrongLengthHead, d::wrongLengthTail, d::notACodeCharacter,
                        d::checksumMismatch, d::notEncoded, d::lineTooLong, d::quoteStart})
    all.push_back(t);

  for (const Text& t : all) EXPECT_EQ(std::string(t.cp932), toCp932(t.utf8)) << t.utf8;
}

TEST(Texts, WaveDashOfTheMenuIsBytes8160) {
  // 0x8160 is U+301C in some conversion tables and U+FF5E in others, hence the literal bytes.
  EXPECT_EQ(texts::purpose[2].cp932, "1:\x81\x60\x82\xF0\x8F\x95\x82\xAF\x82\xC4\n");
}

}  // namespace
