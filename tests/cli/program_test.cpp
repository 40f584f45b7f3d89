#include "program.h"

#include <gtest/gtest.h>
#include <array>
#include <cstdint>

#include "io/memory_streams.h"

namespace {

// A batch whose input is large gets its output buffer from memory that huge pages back where the system
// has them, as large as the program's own; anything else, a run that may wait for its input or a short
// batch, keeps the program's own buffer.
TEST(Program, ALargeBatchMakesItsOutputInMemoryOfItsOwn) {
  static std::array<char, 1 << 20> own;
  StringSource input("");
  StringSink output, errors;
  const ProgramOptions options;
  struct Case {
    const char* name;
    bool inputMayWait;
    std::uint64_t inputBytes;
    bool ownBuffer;
  };
  const Case kCases[] = {
      {"a large batch", false, BATCH_INPUT_BYTES, false},
      {"a short batch", false, BATCH_INPUT_BYTES - 1, true},
      {"input that may wait", true, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run{input, output, errors, options, Encoding::Cp932, Encoding::Cp932, c.inputMayWait,
                         c.inputBytes};
    std::optional<BlockMemory> big;
    const std::span<char> buffer = runOutputBuffer(run, own, big);
    EXPECT_EQ(buffer.size(), own.size());
    EXPECT_EQ(buffer.data() == own.data(), c.ownBuffer);
    EXPECT_EQ(big.has_value(), !c.ownBuffer);
#if defined(__linux__)
    if (!c.ownBuffer) {
      EXPECT_TRUE(big->huge());
    }
#endif
    buffer.back() = 'x';  // all of it is there to be written
  }
}

}  // namespace
