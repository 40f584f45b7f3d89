#include "text_buffer.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string_view>

namespace {

struct Case {
  const char* name;
  std::initializer_list<std::string_view> parts;
  std::string_view expected;  // in a buffer of 8 bytes
};

const Case kCases[] = {
    // what fits
    {"nothing", {}, ""},
    {"empty parts", {"", ""}, ""},
    {"parts joined", {"ab", "", "cd"}, "abcd"},
    {"exactly full", {"abcd", "efgh"}, "abcdefgh"},
    // what does not: the part that crosses the end is cut there, later parts are dropped
    {"one part too long", {"abcdefghij"}, "abcdefgh"},
    {"cut inside a part", {"abcdef", "ghij"}, "abcdefgh"},
    {"parts after full", {"abcdefgh", "ij", "k"}, "abcdefgh"},
};

TEST(TextBuffer, JoinsPartsAndCutsAtItsCapacity) {
  for (const Case& c : kCases) {
    TextBuffer<8> buffer;
    for (std::string_view part : c.parts) buffer.add(part);
    EXPECT_EQ(buffer.view(), c.expected) << c.name;
  }
}

}  // namespace
