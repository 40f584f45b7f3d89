/*
 * Checks the code page 932 bytes that the program's text constants carry beside their UTF-8 form.
 * The first two tests convert the UTF-8 at run time with toCp932 and expect the same bytes. The
 * last compares one menu line with bytes written out by hand, so it does not depend on that
 * conversion.
 */
#include "texts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "code_reason.h"
#include "iconv_helper.h"
#include "questions.h"
#include "safe_text.h"
#include "slips.h"
#include "suggestion_words.h"

namespace {

TEST(Texts, CompileTimeCodePage932MatchesIconv) {
  // Questions are walked in a loop, so a new one is covered by itself; a new constant in any of
  // the brace lists below is checked only once it is added there.
  std::vector<Text> all;
  all.insert(all.end(), std::begin(texts::banner), std::end(texts::banner));
  for (const Question& q : Questions) {
    all.insert(all.end(), q.lines.begin(), q.lines.end());
    all.push_back(q.label);
  }
  all.insert(all.end(), GoOnQuestion.lines.begin(), GoOnQuestion.lines.end());
  all.push_back(GoOnQuestion.label);
  for (const Text& t :
       {texts::lineFeed, texts::line, texts::argument, texts::labelEnd, texts::quoteStart, texts::lineTooLong,
        texts::notANumber, texts::outOfRange, texts::quoteEnd, texts::notInField, texts::notInFieldWrite,
        texts::notInFieldEnd, texts::inputEndedEarly, texts::writeFailed, texts::readFailed})
    all.push_back(t);
  namespace d = reason_texts;
  for (const Text& t : {d::wrongLengthHead, d::wrongLengthTail, d::notACodeCharacter, d::copiedWrong,
                        d::checksumMismatch, d::notEncoded, d::unsetBits, d::fieldHead, d::fieldMiddle, d::fieldTail})
    all.push_back(t);
  for (const Text& t : {safe_texts::moreHead, safe_texts::moreTail, safe_texts::atLeastTail}) all.push_back(t);
  namespace s = suggestion_texts;
  for (const Text& t : {s::maybe, s::changeStart, s::changeEnd, s::replaceAt, s::replaceArrow, s::changeJoin, s::swapAt,
                        s::swapTail, s::insertAt, s::insertTail, s::deleteAt, s::deleteTail, s::moreHead, s::moreTail})
    all.push_back(t);
  all.push_back(labelOf(field::unset57));

  for (const Text& t : all) EXPECT_EQ(std::string(t.cp932), toCp932(t.utf8)) << t.utf8;
}

// The characters outside the alphabet that a suggestion may name as what was typed.
TEST(Texts, NonCodeFormsMatchIconv) {
  // Built from data and size, so a missing or extra byte at the end fails too.
  EXPECT_EQ(std::string(NonCodeFormsCp932.data(), NonCodeFormsCp932.size()), toCp932(NonCodeForms));
}

TEST(Texts, WaveDashOfTheMenuIsBytes8160) {
  // Converters disagree on whether 81 60 is U+301C or U+FF5E, hence the literal bytes.
  EXPECT_EQ(question_lines::purpose[2].cp932, "1:\x81\x60\x82\xF0\x8F\x95\x82\xAF\x82\xC4\n");
}

}  // namespace
