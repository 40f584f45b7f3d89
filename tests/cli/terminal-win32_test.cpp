#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <cstdio>

namespace {

// Descriptors of every kind but a console, each with whether a read may wait on it.
struct Descriptor {
  const char* name;
  int fd;
  bool mayWait;
};

class TerminalWin32 : public testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    ASSERT_EQ(_pipe(pipe_, 4096, _O_BINARY), 0);
    nul_ = _open("NUL", _O_RDONLY);
    ASSERT_GE(nul_, 0);
  }
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
    for (int fd : {pipe_[0], pipe_[1], nul_})
      if (fd >= 0) _close(fd);
  }
  std::FILE* file_ = nullptr;
  int pipe_[2] = {-1, -1};
  int nul_ = -1;
};

TEST_F(TerminalWin32, OnlyADiskFileNeverKeepsAReadWaiting) {
  const Descriptor all[] = {{"a file", _fileno(file_), false}, {"a pipe", pipe_[0], true}, {"NUL", nul_, true}};
  for (const Descriptor& d : all) EXPECT_EQ(readsMayWait(d.fd), d.mayWait) << d.name;
}

// NUL is a character device, for which _isatty is true, but no console: it is no terminal, and gets
// code page 932 unless UTF-8 is asked for.
TEST_F(TerminalWin32, EverythingButAConsoleGetsCodePage932) {
  ASSERT_NE(_isatty(nul_), 0) << "the trap a console test must not fall into";
  struct Choice {
    EncodingChoice choice;
    Encoding expected;
  };
  const Choice choices[] = {{EncodingChoice::Auto, Encoding::Cp932},
                            {EncodingChoice::Cp932, Encoding::Cp932},
                            {EncodingChoice::Utf8, Encoding::Utf8}};
  const Descriptor all[] = {{"a file", _fileno(file_), false}, {"a pipe", pipe_[1], true}, {"NUL", nul_, true}};
  for (const Descriptor& d : all) {
    EXPECT_FALSE(isTerminal(d.fd)) << d.name;
    for (const Choice& c : choices)
      EXPECT_EQ(encodingFor(d.fd, c.choice), c.expected) << d.name << ", choice " << static_cast<int>(c.choice);
  }
}

}  // namespace
