#include "platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <cstdlib>  // __argc, __argv

namespace {

TEST(PlatformWin32, StandardStreamsGoInBinaryMode) {
  prepareStandardStreams();
  // _setmode answers with the mode a descriptor had.
  for (int fd : {0, 1, 2}) EXPECT_EQ(_setmode(fd, _O_BINARY), _O_BINARY) << "descriptor " << fd;
}

// This process's arguments are ASCII, where the wide command line and argv agree.
TEST(PlatformWin32, ArgumentsFromTheWideCommandLine) {
  const std::vector<std::string> arguments = utf8Arguments(__argc, __argv);
  ASSERT_EQ(arguments.size(), static_cast<std::size_t>(__argc));
  for (int i = 0; i < __argc; ++i) EXPECT_EQ(arguments[static_cast<std::size_t>(i)], __argv[i]) << i;
}

}  // namespace
