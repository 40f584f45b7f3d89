#include "terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(Terminal, OnlyARegularFileNeverKeepsAReadWaiting) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(readsMayWait(fileno(file)));
  std::fclose(file);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_TRUE(readsMayWait(pipeEnds[0]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  const int device = open("/dev/null", O_RDONLY);
  ASSERT_GE(device, 0);
  EXPECT_TRUE(readsMayWait(device)) << "a device may wait, as a terminal does";
  close(device);

  EXPECT_TRUE(readsMayWait(device)) << "a closed descriptor: nothing is known, so the safe answer";
}

}  // namespace
