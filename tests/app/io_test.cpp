#include "io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/memory_streams.h"
#include "dialogue.h"

namespace {

constexpr std::size_t SLOT = BackgroundFdSink::SLOT_BYTES;

// Bytes that differ from place to place, so that a block written twice, dropped or out of order shows.
std::string patterned(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Write sizes around the slot's: single bytes, a slot less one, exactly one, one more, several at once.
const std::vector<std::size_t> kSizes = {1, 7, SLOT - 1, SLOT, SLOT + 1, 3 * SLOT + 5, 100, SLOT / 2, 10 * SLOT, 1};

// An unnamed file in the temporary directory, removed once closed.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/mailcode-io-XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ >= 0) ::unlink(path.c_str());
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Everything in the file, read through its own offset-free calls.
  std::string contents() const {
    std::string all;
    char chunk[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
      if (n <= 0) return all;
      all.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  int read = -1;
  int write = -1;
};

std::string readToEnd(int fd) {
  std::string all;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(n));
  }
}

// Writes every size in turn; returns what was written, in order.
std::string writeAll(OutputSink& sink, unsigned seed) {
  std::string expected;
  for (std::size_t size : kSizes) {
    const std::string block = patterned(size, seed++);
    EXPECT_TRUE(sink.write(block.data(), block.size())) << "a write of " << size << " bytes";
    expected += block;
  }
  return expected;
}

TEST(BackgroundFdSink, DeliversEveryByteInOrderToAFile) {
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  std::string expected;
  {
    BackgroundFdSink sink(file.fd());
    ASSERT_TRUE(sink.start());
    expected = writeAll(sink, 1);
    EXPECT_TRUE(sink.sync());
  }
  EXPECT_TRUE(file.contents() == expected) << "file holds " << file.contents().size() << " of " << expected.size();
}

TEST(BackgroundFdSink, DeliversEveryByteInOrderOverAPipe) {
  // A pipe takes far less than the ring at once, so the sink waits on the reader again and again.
  Pipe pipe;
  ASSERT_GE(pipe.read, 0);
  std::string got;
  std::thread reader([&] { got = readToEnd(pipe.read); });
  std::string expected;
  {
    BackgroundFdSink sink(pipe.write);
    ASSERT_TRUE(sink.start());
    for (unsigned round = 0; round < 4; ++round) expected += writeAll(sink, 100 * round);
    EXPECT_TRUE(sink.sync());
  }  // the sink writes out what it holds and stops before the pipe is closed
  pipe.closeWrite();
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(BackgroundFdSink, SyncReturnsOnceEverythingIsWritten) {
  // After every sync the file must hold all bytes so far, with no time for the writer to catch up.
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  BackgroundFdSink sink(file.fd());
  ASSERT_TRUE(sink.start());
  std::string expected;
  for (unsigned i = 0; i < 200; ++i) {
    const std::string block = patterned(i % 3 == 0 ? 2 * SLOT + i : 100 + i, i);
    ASSERT_TRUE(sink.write(block.data(), block.size()));
    expected += block;
    ASSERT_TRUE(sink.sync());
    struct stat st {};
    ASSERT_EQ(::fstat(file.fd(), &st), 0);
    ASSERT_EQ(static_cast<std::size_t>(st.st_size), expected.size()) << "after sync " << i;
  }
  EXPECT_TRUE(file.contents() == expected);
}

TEST(BackgroundFdSink, WritesItselfWhenNotStarted) {
  TempFile file;
  ASSERT_GE(file.fd(), 0);
  BackgroundFdSink sink(file.fd());
  const std::string expected = writeAll(sink, 7);
  EXPECT_TRUE(file.contents() == expected) << "written before any sync";
  EXPECT_TRUE(sink.sync());
}

// Ignores SIGPIPE while alive, so that a write to a pipe nobody reads fails instead of ending the test.
class NoSigpipe {
 public:
  NoSigpipe() { old_ = ::signal(SIGPIPE, SIG_IGN); }
  ~NoSigpipe() { ::signal(SIGPIPE, old_); }

 private:
  sighandler_t old_;
};

TEST(BackgroundFdSink, AFailedWriteStaysFailed) {
  NoSigpipe noSigpipe;
  for (bool started : {true, false}) {
    for (bool toFullDevice : {true, false}) {
      SCOPED_TRACE(std::string(started ? "thread" : "direct") + (toFullDevice ? ", /dev/full" : ", closed pipe"));
      Pipe pipe;
      pipe.closeRead();
      const int full = ::open("/dev/full", O_WRONLY);
      const int fd = toFullDevice ? full : pipe.write;
      ASSERT_GE(fd, 0);
      {
        BackgroundFdSink sink(fd);
        if (started) {
          ASSERT_TRUE(sink.start());
        }
        // The first write may be accepted before the thread finds out; sync must not be.
        const std::string block = patterned(1000, 3);
        const bool first = sink.write(block.data(), block.size());
        if (!started) {
          EXPECT_FALSE(first);
        }
        EXPECT_FALSE(sink.sync());
        EXPECT_FALSE(sink.write(block.data(), block.size()));
        EXPECT_FALSE(sink.write(block.data(), 3 * SLOT));
        EXPECT_FALSE(sink.sync());
      }
      ::close(full);
    }
  }
}

// The dialogue's texts in UTF-8 as a user sees them, apart from the program's own copy.
const std::string kWriteFailed = "出力を書き込めませんでした\n";

std::string mails(int count) {
  std::string input;
  for (int i = 0; i < count; ++i) input += "0 5 3 10 1234 25 2 100 1\n";
  return input + "0 5 3 10 1234 25 2 100 0\n";
}

TEST(BackgroundFdSink, DialogueReportsAFailedOutputOnce) {
  struct Case {
    const char* name;
    int mails;
  };
  static const Case kCases[] = {
      // All output fits the dialogue's buffer: the failure only shows when the run ends and waits for it.
      {"one block, found at the end", 1},
      // Many blocks: the failure is found by a later write, while the dialogue still runs.
      {"many blocks, found on the way", 5000},
  };
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const Case& c : kCases) {
    StringSource input(mails(c.mails));
    StringSink errors;
    DialogueOptions options;
    options.errorEncoding = Encoding::Utf8;
    int status = 0;
    {
      BackgroundFdSink output(full);
      ASSERT_TRUE(output.start());
      status = runDialogue(input, output, errors, options);
    }
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(errors.text, kWriteFailed) << c.name;
  }
  ::close(full);
}

TEST(BackgroundFdSink, DialogueMessagesFollowTheOutputBeforeThem) {
  // Output and messages into one file: each message must land after the question it answers, as on a
  // terminal, so the output has to be written out, not just queued, before a message is.
  std::string input;
  for (int i = 0; i < 300; ++i) input += "x\n";
  input += mails(20);

  StringSource memoryInput(input);
  StringSink both;
  EXPECT_EQ(runDialogue(memoryInput, both, both), 0);

  TempFile file;
  ASSERT_GE(file.fd(), 0);
  StringSource fileInput(input);
  FdSink errors(file.fd());
  {
    BackgroundFdSink output(file.fd());
    ASSERT_TRUE(output.start());
    EXPECT_EQ(runDialogue(fileInput, output, errors), 0);
  }
  EXPECT_TRUE(file.contents() == both.text) << "the file holds " << file.contents().size() << " bytes, expected "
                                            << both.text.size();
}

}  // namespace
