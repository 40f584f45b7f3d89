#include "decimal.h"

#include <gtest/gtest.h>
#include <climits>
#include <string>

namespace {

TEST(Decimal, WritesEveryLongLongAsToStringDoes) {
  struct Case {
    long long value;
    std::string shown;
  };
  static const Case kCases[] = {
      // small numbers, as messages mostly show
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {255, "255"},
      {65535, "65535"},
      {-1, "-1"},
      {-10, "-10"},
      // the ends of the range, where negating would overflow
      {LLONG_MAX, "9223372036854775807"},
      {LLONG_MIN, "-9223372036854775808"},
      {LLONG_MIN + 1, "-9223372036854775807"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Decimal(c.value).view(), c.shown) << "value " << c.shown;
  for (long long v = -1000; v <= 1000; ++v) EXPECT_EQ(Decimal(v).view(), std::to_string(v)) << "value " << v;
}

}  // namespace
