#include "fd_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>  // setrlimit
#include <sys/stat.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>
#include <algorithm>  // count, min
#include <csignal>    // SIGXFSZ
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A file of its own in the temporary directory, removed at the end.
class TempFile {
 public:
  // In `dir`, or the temporary directory where it is empty.
  explicit TempFile(const std::string& dir = "") {
    const char* tmp = std::getenv("TMPDIR");
    const std::string in = !dir.empty() ? dir : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    path_ = in + "/fd_streams_test-XXXXXX";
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

std::size_t allocatedBytes(const char* path) {
  struct stat s;
  EXPECT_EQ(stat(path, &s), 0);
  return static_cast<std::size_t>(s.st_blocks) * 512;
}

// What the file system under `like` allocates to a file that holds `before` and is then opened with
// `flags` and given `pieces` by plain writes, once closed, and one block more for the index of a file
// whose blocks came in several pieces (ext4's extent tree): the measure for what a sink may leave,
// whatever the file system adds of its own (XFS reserves ahead while a file is written, and keeps that
// for a file written through O_APPEND).
std::size_t plainAllocation(const TempFile& like, std::string_view before, int flags,
                            std::initializer_list<std::string_view> pieces) {
  const std::string path = std::string(like.path()) + ".plain";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(write(fd, before.data(), before.size()), static_cast<ssize_t>(before.size()));
  close(fd);
  fd = open(path.c_str(), flags);
  EXPECT_GE(fd, 0);
  for (std::string_view piece : pieces)
    EXPECT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  struct stat s;
  EXPECT_EQ(fstat(fd, &s), 0);
  close(fd);
  const std::size_t bytes = allocatedBytes(path.c_str());
  unlink(path.c_str());
  return bytes + static_cast<std::size_t>(s.st_blksize);
}

// The same for a new file given `bytes`.
std::size_t plainAllocation(const TempFile& like, std::string_view bytes) {
  return plainAllocation(like, "", O_WRONLY | O_TRUNC, {bytes});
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
  // Nothing reserved past the end of what was written.
  EXPECT_LE(allocatedBytes(file.path()), plainAllocation(file, expected));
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

// Blocks large enough to be reserved first, written into a new file, over the start of an older one,
// and after what an appending descriptor already holds: each file holds exactly what was written, at
// its size, and no more blocks than plain writes of the same bytes leave on the same file system.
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
    {
      const int fd = open(file.path(), O_WRONLY | O_TRUNC);
      ASSERT_EQ(write(fd, c.before.data(), c.before.size()), static_cast<ssize_t>(c.before.size())) << c.name;
      close(fd);
    }
    const int fd = open(file.path(), c.flags);
    ASSERT_GE(fd, 0) << c.name;
    std::string expected;
    FdSink sink(fd);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(sink.write(block.data(), block.size())) << c.name;
      ASSERT_TRUE(sink.write("tail", 4)) << c.name;
      expected += block + "tail";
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
    EXPECT_LE(allocatedBytes(file.path()),
              plainAllocation(file, c.before, c.flags, {block, "tail", block, "tail", block, "tail"}))
        << c.name;
  }
}

// A block that would cross the file size limit is not reserved: a reservation past the limit would
// end the process by SIGXFSZ (on tmpfs) before a byte is written. Output under the limit is written
// whole; the block that meets it fails there, leaving what fitted. Each run in a child, whose limit
// ends with it; in the temporary directory and, where there is one, on /dev/shm (tmpfs).
TEST(FdSink, BlocksStayUnderTheFileSizeLimit) {
  constexpr rlim_t LIMIT = 2000 * 1024;  // `ulimit -f 2000`
  struct Case {
    const char* name;
    std::size_t bytes;  // written in blocks of RESERVED_WRITE_BYTES, the last one shorter
    bool fits;
  };
  const Case kCases[] = {
      {"under the limit", 1380 * 1024, true},
      {"up to the limit", LIMIT, true},
      {"past the limit", 3 * 1024 * 1024, false},
  };
  std::vector<std::string> dirs = {""};
  struct stat shm;
  if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0) dirs.push_back("/dev/shm");
  for (const std::string& dir : dirs) {
    for (const Case& c : kCases) {
      const std::string where = std::string(c.name) + " in " + (dir.empty() ? "TMPDIR" : dir);
      TempFile file(dir);
      const std::string bytes = pattern(c.bytes, 'u');
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const rlimit limit{LIMIT, LIMIT};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Only the write that meets the limit may raise SIGXFSZ, as it would for any writer; ignored,
        // the write fails instead. Output under the limit must never raise it.
        if (!c.fits) signal(SIGXFSZ, SIG_IGN);
        const int fd = open(file.path(), O_WRONLY | O_TRUNC);
        FdSink sink(fd);
        bool written = true;
        for (std::size_t at = 0; at < bytes.size() && written; at += FdSink::RESERVED_WRITE_BYTES)
          written = sink.write(bytes.data() + at, std::min(FdSink::RESERVED_WRITE_BYTES, bytes.size() - at));
        _exit(written ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << where << ": ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), c.fits ? 0 : 1) << where;
      const std::string expected = bytes.substr(0, std::min<std::size_t>(bytes.size(), LIMIT));
      EXPECT_TRUE(file.contents() == expected) << where << ": " << file.contents().size() << " bytes";
      EXPECT_LE(allocatedBytes(file.path()), plainAllocation(file, expected)) << where;
    }
  }
}

// A block written near the largest offset a file can have (where the file system lets a descriptor
// get there, as tmpfs does): the sink's arithmetic stays in range, and the write fails as the system
// says, reserving nothing. Run under UndefinedBehaviorSanitizer in CI.
TEST(FdSink, ABlockAtTheLargestOffsetOverflowsNothing) {
  TempFile file("/dev/shm");
  const int fd = open(file.path(), O_WRONLY);
  ASSERT_GE(fd, 0);
  constexpr off_t FAR = std::numeric_limits<off_t>::max() - 4096;
  if (lseek(fd, FAR, SEEK_SET) != FAR) {
    close(fd);
    GTEST_SKIP() << "no file system here lets a descriptor that far";
  }
  const std::string block = pattern(FdSink::RESERVED_WRITE_BYTES, 'f');
  FdSink sink(fd);
  EXPECT_FALSE(sink.write(block.data(), block.size()));  // past the largest offset: EINVAL or EFBIG
  EXPECT_TRUE(sink.failed());
  close(fd);
  EXPECT_LE(allocatedBytes(file.path()), std::size_t{4096});
}

// Another writer on the same open file description (`(mailcode & other) > out`): whatever the two
// interleave, every byte either of them wrote is in the file, and nothing else. A sink that cut the
// file back, or reserved at an offset the other had moved on from, would leave holes of zeros or lose
// the other's records. The sinks come and go, as one per program run does.
TEST(FdSink, ASecondWriterOnTheSameFileLosesNothing) {
  TempFile file;
  const int fd = open(file.path(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  constexpr std::size_t RECORD = 100;
  constexpr int RECORDS = 20000;
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    std::string record(RECORD - 1, 'r');
    record += '\n';
    for (int i = 0; i < RECORDS; ++i)
      if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) _exit(1);
    _exit(0);
  }
  const std::string block = pattern(FdSink::RESERVED_WRITE_BYTES, '0');  // '0' to 'l': no 'r', no zero
  std::size_t blocks = 0;
  for (int run = 0; run < 40; ++run) {
    FdSink sink(fd);
    for (int i = 0; i < 4; ++i, ++blocks) ASSERT_TRUE(sink.write(block.data(), block.size()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(fd);
  const std::string written = file.contents();
  EXPECT_EQ(written.size(), blocks * block.size() + RECORDS * RECORD);
  EXPECT_EQ(written.find('\0'), std::string::npos) << "a hole of zeros";
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), 'r')), RECORDS * (RECORD - 1));
}

}  // namespace
