#include "decimal.h"

#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <string_view>

namespace {

// The digits as written out by hand: at every change of length, where a carry or a lost digit would
// show, and at the ends of the range, where negating would overflow.
TEST(Decimal, WritesTheDigitsAndSignOfAnyLongLong) {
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
      {9, "9"},
      {99, "99"},
      {100, "100"},
      {1000, "1000"},
      {99999, "99999"},
      {100000, "100000"},
      {2147483647, "2147483647"},
      {4294967296, "4294967296"},
      {1000000000000000000, "1000000000000000000"},
      {-1, "-1"},
      {-9, "-9"},
      {-10, "-10"},
      {-2147483648, "-2147483648"},
      // the ends of the range, where negating would overflow
      {LLONG_MAX, "9223372036854775807"},
      {LLONG_MIN, "-9223372036854775808"},
      {LLONG_MIN + 1, "-9223372036854775807"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Decimal(c.value).view(), c.shown) << "value " << c.shown;
  // Every small number, as messages show them, against the plainest model: read back digit by digit,
  // with a sign only before a negative one and no zero in front.
  for (long long v = -1000; v <= 1000; ++v) {
    const Decimal decimal(v);
    const std::string_view shown = decimal.view();
    const bool negative = !shown.empty() && shown[0] == '-';
    const std::string_view digits = shown.substr(negative ? 1 : 0);
    long long read = 0;
    bool allDigits = !digits.empty();
    for (const char c : digits) {
      allDigits = allDigits && c >= '0' && c <= '9';
      read = read * 10 + (c - '0');
    }
    EXPECT_TRUE(allDigits && (digits.size() == 1 || digits[0] != '0')) << "value " << v << " shown " << shown;
    EXPECT_EQ(negative ? -read : read, v) << "shown " << shown;
    EXPECT_EQ(negative, v < 0) << "value " << v;
  }
}

}  // namespace
