#include "code_text.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

#include "iconv_helper.h"

namespace {

// The conversion against glibc's iconv, on the codes of random records, which between them show every
// code character at every position.
TEST(CodeText, Utf8FormMatchesIconv) {
  std::mt19937 rng(1357);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 2000; ++n) {
    MailRecord r;
    for (auto& b : r.bits) b = static_cast<std::uint8_t>(byte(rng));
    const CodeText& code = r.encode();
    const auto utf8 = utf8CodeText(code);
    ASSERT_EQ(std::string(utf8.data(), utf8.size()), fromCp932(std::string(code.data(), CODE_TEXT_BYTES)));
  }
}

}  // namespace
