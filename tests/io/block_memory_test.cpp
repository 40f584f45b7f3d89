#include "block_memory.h"

#include <gtest/gtest.h>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// Every byte is there to be written and read back, however the memory came; memory that fills at least
// half a huge page is asked for in huge pages on Linux, aligned as they must be, and smaller memory is not.
TEST(BlockMemory, HoldsEveryByteAndAsksForHugePagesWhereTheyFit) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, HUGE_PAGE / 2 - 1, HUGE_PAGE / 2, HUGE_PAGE, 2 * HUGE_PAGE + 1}) {
    SCOPED_TRACE(size);
    BlockMemory memory(size);
    char* const data = memory.data();
    ASSERT_NE(data, nullptr);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 251);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += data[i] != static_cast<char>(i % 251);
    EXPECT_EQ(wrong, 0u);
#if defined(__linux__)
    EXPECT_EQ(memory.huge(), size >= HUGE_PAGE / 2);
#else
    EXPECT_FALSE(memory.huge());
#endif
    if (memory.huge()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % HUGE_PAGE, 0u);
    }
  }
}

}  // namespace
