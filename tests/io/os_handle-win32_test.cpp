/*
 * Checks that the two values the C runtime gives in place of a handle, -1 and -2, become a null
 * HANDLE, while an open pipe's handle comes through unchanged.
 */
#include "os_handle-win32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <cstdint>

namespace {

struct Case {
  const char* name;
  std::intptr_t osHandle;
  bool isHandle;
};

TEST(OsHandle, MinusOneAndMinusTwoAreNoHandle) {
  int pipe[2] = {-1, -1};
  ASSERT_EQ(_pipe(pipe, 4096, _O_BINARY), 0);
  const std::intptr_t real = _get_osfhandle(pipe[0]);
  const Case all[] = {
      {"a descriptor that is not open (-1)", -1, false},
      {"a standard stream the process has none of (-2)", -2, false},
      {"a pipe's handle", real, true},
  };
  for (const Case& c : all) {
    const HANDLE h = handleFrom(c.osHandle);
    if (c.isHandle)
      EXPECT_EQ(h, reinterpret_cast<HANDLE>(c.osHandle)) << c.name;
    else
      EXPECT_EQ(h, nullptr) << c.name;
  }
  // This goes from the descriptor itself, so both ends must stay open until here: _get_osfhandle
  // has no handle to give for a closed one.
  EXPECT_EQ(handleOf(pipe[1]), reinterpret_cast<HANDLE>(_get_osfhandle(pipe[1])));
  _close(pipe[0]);
  _close(pipe[1]);
}

}  // namespace
