#include "fd_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>  // setrlimit
#include <sys/stat.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>
#include <csignal>  // SIGXFSZ
#include <cstdlib>
#include <string>

namespace {

// A file of its own in the temporary directory, removed at the end.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/fd_streams_test-XXXXXX";
    const int fd = mkstemp(path_.data());
    EXPECT_GE(fd, 0);
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }
  std::string contents() const {
    std::string bytes;
    const int fd = open(path(), O_RDONLY);
    char chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
  }

 private:
  std::string path_;
};

constexpr std::size_t BIG = 64 * 1024;  // a pipe's whole buffer

std::string pattern(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 61);
  return s;
}

// What lands in the file, and what it occupies, is exactly what was written, from wherever the file's
// offset stood.
TEST(FdSink, RegularFileGetsExactlyTheBytesWritten) {
  TempFile file;
  const int fd = open(file.path(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "head", 4), 4);  // someone wrote before the sink took over
  std::string expected = "head";
  {
    FdSink sink(fd);
    for (std::size_t size : {std::size_t{10}, BIG, BIG * 3 + 7, std::size_t{1}, BIG + 4095}) {
      const std::string block = pattern(size, static_cast<char>('A' + expected.size() % 7));
      ASSERT_TRUE(sink.write(block.data(), block.size()));
      expected += block;
    }
  }
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
  EXPECT_EQ(file.contents(), expected);
  // Nothing reserved past the end of what was written (a few blocks of slack for the file system).
  EXPECT_LE(static_cast<std::size_t>(st.st_blocks) * 512, expected.size() + 4 * 4096);
}

// With O_APPEND every write lands at the end of the file as it is then, also after someone else's.
TEST(FdSink, AppendingFileKeepsOthersWritesInBetween) {
  TempFile file;
  const int fd = open(file.path(), O_WRONLY | O_APPEND);
  const int other = open(file.path(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  const std::string first = pattern(BIG * 2, 'a');
  const std::string second = pattern(BIG, 'k');
  FdSink sink(fd);
  ASSERT_TRUE(sink.write(first.data(), first.size()));
  ASSERT_EQ(write(other, "between", 7), 7);
  ASSERT_TRUE(sink.write(second.data(), second.size()));
  close(fd);
  close(other);
  EXPECT_EQ(file.contents(), first + "between" + second);
}

TEST(FdSink, ReportsAWriteThatFails) {
  const int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  FdSink sink(fd);
  const std::string block = pattern(BIG, 'x');
  EXPECT_FALSE(sink.write(block.data(), block.size()));
  EXPECT_EQ(sink.failure(), "No space left on device");
  close(fd);
}

TEST(FdSource, ReportsAReadThatFails) {
  const int fd = open("/", O_RDONLY);
  ASSERT_GE(fd, 0);
  FdSource source(fd);
  char buffer[16];
  EXPECT_LT(source.read(buffer, sizeof buffer), 0);
  EXPECT_EQ(source.failure(), "Is a directory");
  close(fd);
}

}  // namespace

namespace {

// Whether the file system under `path` reserves blocks ahead of the writes (Linux): then a sink's
// reservations show in the blocks a file holds.
bool reservesBlocks(const TempFile& file) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  const int fd = open(file.path(), O_WRONLY);
  const bool reserves = fd >= 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
  if (fd >= 0) {
    static_cast<void>(ftruncate(fd, 0));
    close(fd);
  }
  return reserves;
#else
  static_cast<void>(file);
  return false;
#endif
}

std::size_t allocatedBytes(const char* path) {
  struct stat s;
  EXPECT_EQ(stat(path, &s), 0);
  return static_cast<std::size_t>(s.st_blocks) * 512;
}

// Blocks large enough to be reserved first, written into a new file, over the start of an older one,
// and after what an appending descriptor already holds: each file holds exactly what was written, at
// its size. While the sink lives its reservation reaches well past what it has written (Linux, a file
// system that reserves; an appending file reserves nothing); once it is gone, nothing more is
// allocated than the bytes take.
TEST(FdSink, ReservedBlocksLeaveTheFileAsWritten) {
  struct Case {
    const char* name;
    int flags;
    std::string before;
  };
  const std::string older = pattern(3 * 1024 * 1024, 'o');
  const Case kCases[] = {
      {"a new file", O_WRONLY | O_TRUNC, ""},
      {"over an older file", O_WRONLY, older},
      {"appending", O_WRONLY | O_APPEND, "already here\n"},
  };
  const std::string block = pattern(FdSink::RESERVED_WRITE_BYTES, 'b');
  for (const Case& c : kCases) {
    TempFile file;
    const bool reserves = reservesBlocks(file);
    {
      const int fd = open(file.path(), O_WRONLY | O_TRUNC);
      ASSERT_EQ(write(fd, c.before.data(), c.before.size()), static_cast<ssize_t>(c.before.size())) << c.name;
      close(fd);
    }
    const int fd = open(file.path(), c.flags);
    ASSERT_GE(fd, 0) << c.name;
    std::string expected;
    {
      FdSink sink(fd);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sink.write(block.data(), block.size())) << c.name;
        ASSERT_TRUE(sink.write("tail", 4)) << c.name;
        expected += block + "tail";
      }
      // Three blocks and their tails fit in the first reservation, which reaches a few megabytes.
      if (reserves && (c.flags & O_APPEND) == 0) {
        EXPECT_GE(allocatedBytes(file.path()), std::size_t{4} << 20) << c.name;
      }
    }
    close(fd);
    if (c.flags & O_APPEND)
      expected = c.before + expected;
    else if (expected.size() < c.before.size())
      expected += c.before.substr(expected.size());
    struct stat s;
    ASSERT_EQ(stat(file.path(), &s), 0) << c.name;
    EXPECT_EQ(static_cast<std::size_t>(s.st_size), expected.size()) << c.name;
    EXPECT_TRUE(file.contents() == expected) << c.name;
    // Blocks reserved past the end would stay allocated: at most one file system block over.
    EXPECT_LE(allocatedBytes(file.path()), expected.size() + 64 * 1024) << c.name;
  }
}

// A block whose write fails part way, here at a file size limit: the file holds what was written, and
// the space reserved for the rest is given back (Linux, a file system that reserves). Run in a child,
// whose limit and ignored SIGXFSZ end with it.
TEST(FdSink, AFailedWriteGivesItsReservationBack) {
  TempFile file;
  constexpr rlim_t LIMIT = 300 * 1024;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{LIMIT, LIMIT};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(file.path(), O_WRONLY | O_TRUNC);
    FdSink sink(fd);
    const std::string block = pattern(1024 * 1024, 'b');
    _exit(sink.write(block.data(), block.size()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write past the limit did not fail";
  struct stat s;
  ASSERT_EQ(stat(file.path(), &s), 0);
  EXPECT_EQ(static_cast<rlim_t>(s.st_size), LIMIT);
  EXPECT_LE(static_cast<std::size_t>(s.st_blocks) * 512, static_cast<std::size_t>(LIMIT) + 64 * 1024);
}

}  // namespace
