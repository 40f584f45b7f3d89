#include "characters.h"

#include <gtest/gtest.h>
#include <cstddef>

namespace {

struct Case {
  unsigned char lead;
  std::size_t length;
};

// Each edge of each range of lead bytes, from both sides.
const Case kCases[] = {
    {0x00, 1}, {0x7F, 1},             // ASCII
    {0x80, 0}, {0xBF, 0},             // continuation bytes
    {0xC0, 0}, {0xC1, 0},             // only overlong forms of ASCII
    {0xC2, 2}, {0xDF, 2},             //
    {0xE0, 3}, {0xEF, 3},             //
    {0xF0, 4}, {0xF4, 4},             //
    {0xF5, 0}, {0xFE, 0}, {0xFF, 0},  // beyond U+10FFFF, or no UTF-8 at all
};

TEST(Characters, Utf8SequenceLengthOfEachLeadByte) {
  for (const Case& c : kCases)
    EXPECT_EQ(characters::utf8SequenceLength(c.lead), c.length) << "lead byte 0x" << std::hex << int{c.lead};
}

}  // namespace
