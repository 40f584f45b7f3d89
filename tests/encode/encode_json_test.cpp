#include "encode_json.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A JSON line's members as the encoder's words: in the order written, a repeated name each time, the
// value as JSON writes it whatever its type, nothing of a nested value's own members.
TEST(EncodeJson, MembersAsWords) {
  struct Case {
    const char* line;
    bool object;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      // worked examples
      {R"({"purpose": 2, "dungeon": 12})", true, {"purpose=2", "dungeon=12"}},
      {"  {}  ", true, {}},
      {"\t{ \"floor\" : 7 }\r", true, {"floor=7"}},
      // what JSON holds beyond a number, written back as JSON writes it
      {R"({"floor": "7", "dungeon": 7.5, "mailId": -1, "client": true, "target": null})",
       true,
       {R"(floor="7")", "dungeon=7.5", "mailId=-1", "client=true", "target=null"}},
      {R"({"floor": [1, {"a": 2}], "dungeon": {"b": [], "c": 3}, "mailId": 1})",
       true,
       {R"(floor=[1,{"a":2}])", R"(dungeon={"b":[],"c":3})", "mailId=1"}},
      {R"({"floor": 18446744073709551615})", true, {"floor=18446744073709551615"}},
      // a name twice stays twice, where a parsed object would keep one
      {R"({"floor": 1, "dungeon": 2, "floor": 3})", true, {"floor=1", "dungeon=2", "floor=3"}},
      // names as the string says them
      {R"({"a\"b\\c\n": 1, "=": 2, "": 3, "\u30b1": 4})", true, {"a\"b\\c\n=1", "==2", "=3", "ケ=4"}},
      // no JSON object
      {R"({"floor": 1} x)", false, {}},
      {R"({"floor": 1)", false, {}},
      {R"({"floor": 01})", false, {}},
      {R"({floor: 1})", false, {}},
      {R"({"floor": 1,})", false, {}},
      {"{\"\x83\x50\": 1}", false, {}},  // code page 932, which is no UTF-8
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"left over"};
    EXPECT_EQ(jsonObjectWords(c.line, words), c.object) << c.line;
    if (c.object) {
      EXPECT_EQ(words, c.words) << c.line;
    }
  }
}

TEST(EncodeJson, OnlyALineThatBeginsWithABraceIsJson) {
  EXPECT_TRUE(isJsonLine("{"));
  EXPECT_TRUE(isJsonLine(" \t{\"floor\": 1}"));
  EXPECT_FALSE(isJsonLine("floor=1 {"));
  EXPECT_FALSE(isJsonLine("[1]"));
  EXPECT_FALSE(isJsonLine("   "));
  EXPECT_FALSE(isJsonLine(""));
}

}  // namespace
