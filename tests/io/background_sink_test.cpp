#include "background_sink.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "buffered_writer.h"
#include "io/memory_streams.h"
#include "processors.h"

namespace {

// Takes its time over each write, so that the writer fills its buffer meanwhile; fails after
// `failAfter` bytes.
class SlowSink final : public OutputSink {
 public:
  explicit SlowSink(std::size_t failAfter = std::string::npos) : failAfter_(failAfter) {}
  bool write(const char* data, std::size_t size) override {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (text.size() + size > failAfter_) return false;
    text.append(data, size);
    return true;
  }
  std::string_view failure() const override { return "disk full"; }
  std::string text;

 private:
  std::size_t failAfter_;
};

std::string pattern(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; s.size() < size; ++i) s += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
  s.resize(size);
  return s;
}

// Through a buffered writer, as the dialogue uses it: every byte arrives once, in order, whatever the
// sizes of the pieces and of the buffer, with the full buffers going to the thread and the flushes that
// messages make in between written at once.
TEST(BackgroundSink, WritesEverythingInOrder) {
  for (std::size_t bufferSize : {std::size_t{1}, std::size_t{64}, std::size_t{4096}}) {
    const std::string expected = pattern(bufferSize * 1000);
    SlowSink target;
    BackgroundSink sink(target, bufferSize, BackgroundSink::Thread::Always);
    std::vector<char> buffer(bufferSize);
    BufferedWriter writer(sink, buffer);
    std::size_t pieces = 0;
    for (std::size_t at = 0, piece = 1; at < expected.size(); at += piece, piece = piece % 997 + 13) {
      writer.write(std::string_view(expected).substr(at, piece));
      if (++pieces % 7 == 0) {
        ASSERT_TRUE(writer.sync());  // as before a message
        ASSERT_EQ(target.text.size(), std::min(at + piece, expected.size())) << bufferSize << ": all there";
      }
    }
    ASSERT_TRUE(writer.sync());
    EXPECT_EQ(target.text.size(), expected.size()) << bufferSize;
    EXPECT_TRUE(target.text == expected) << bufferSize;
    EXPECT_GT(sink.blocksWritten(), 0u) << bufferSize << ": the thread wrote nothing";
  }
}

// Holds every write until the test opens it, so that a test can tell which blocks are written when.
class GateSink final : public OutputSink {
 public:
  // With `failFirst`, the first write fails (once the gate opens), as a full disk fails it.
  explicit GateSink(bool failFirst = false) : failFirst_(failFirst) {}
  bool write(const char* data, std::size_t size) override {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
    if (writes_++ == 0 && failFirst_) return false;
    text_.append(data, size);
    return true;
  }
  std::string_view failure() const override { return "disk full"; }
  std::size_t writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  void setOpen(bool open) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = open;
    }
    changed_.notify_all();
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool failFirst_;
  std::size_t writes_ = 0;
  std::string text_;
};

// A handed-off block is written while the caller fills a buffer of the sink's own, so nothing is
// copied. While the thread keeps up, the caller's buffer and the sink's take turns; a third comes into
// use only once the thread is still writing one block when the next is handed over.
TEST(BackgroundSink, TheBuffersTakeTurns) {
  GateSink target;
  char first[] = {'a', 'b', 'c', 'd'};
  const std::span<char> mine(first);
  BackgroundSink sink(target, 4, BackgroundSink::Thread::Always);
  target.setOpen(true);
  const std::span<char> own = sink.handOff(mine);
  ASSERT_EQ(own.size(), 4u);
  EXPECT_NE(own.data(), mine.data());
  std::copy_n("efgh", 4, own.data());
  ASSERT_TRUE(sink.sync());  // mine is written
  EXPECT_EQ(sink.handOff(own).data(), mine.data()) << "the thread kept up: the caller's buffer comes back";
  std::copy_n("ijkl", 4, mine.data());
  ASSERT_TRUE(sink.sync());  // own is written

  target.setOpen(false);
  EXPECT_EQ(sink.handOff(mine).data(), own.data());  // mine is held at the gate
  std::copy_n("mnop", 4, own.data());
  const std::span<char> third = sink.handOff(own);  // waits behind mine: a third buffer
  ASSERT_EQ(third.size(), 4u);
  EXPECT_NE(third.data(), mine.data());
  EXPECT_NE(third.data(), own.data());
  std::copy_n("qrst", 4, third.data());
  target.setOpen(true);
  ASSERT_TRUE(sink.write(third.data(), 4));  // a block that is not handed off is written at once
  EXPECT_EQ(target.text(), "abcdefghijklmnopqrst");
  EXPECT_EQ(sink.blocksWritten(), 4u);
}

// After a failed block the thread writes nothing more: a block handed over behind it is dropped, so the
// output stops where it went wrong instead of going on after a hole.
TEST(BackgroundSink, WritesNothingAfterAFailedBlock) {
  GateSink target(true);
  char first[] = {'a', 'b', 'c', 'd'};
  BackgroundSink sink(target, 4, BackgroundSink::Thread::Always);
  const std::span<char> own = sink.handOff(first);  // held at the gate, then fails
  ASSERT_EQ(own.size(), 4u);
  std::copy_n("efgh", 4, own.data());
  const std::span<char> third = sink.handOff(own);  // waits behind it
  ASSERT_EQ(third.size(), 4u);
  target.setOpen(true);
  EXPECT_FALSE(sink.sync());
  EXPECT_TRUE(sink.handOff(third).empty());
  EXPECT_FALSE(sink.write("ijkl", 4));
  EXPECT_EQ(target.writes(), 1u) << "written after the failed block: " << target.text();
  EXPECT_EQ(target.text(), "");
  EXPECT_EQ(sink.failure(), "disk full");
}

// A block that has failed shows at the very next hand-off, so that the caller stops making output (and
// reading the input for it) there.
TEST(BackgroundSink, AFailedBlockShowsAtTheNextHandOff) {
  GateSink target(true);
  target.setOpen(true);
  char first[] = {'a', 'b', 'c', 'd'};
  BackgroundSink sink(target, 4, BackgroundSink::Thread::Always);
  const std::span<char> own = sink.handOff(first);
  ASSERT_EQ(own.size(), 4u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink.failure().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(sink.failure(), "disk full");
  EXPECT_TRUE(sink.handOff(own).empty());
  EXPECT_EQ(target.writes(), 1u);
}

// A block handed over just before the end is still written; one of another size is written at once.
TEST(BackgroundSink, WritesTheLastBlockBeforeItGoes) {
  SlowSink target;
  char last[] = {'l', 'a', 's', 't'};
  char odd[] = {'o', 'd', 'd'};
  {
    BackgroundSink sink(target, 4);
    EXPECT_EQ(sink.handOff(odd).data(), odd);
    ASSERT_FALSE(sink.handOff(last).empty());
  }
  EXPECT_EQ(target.text, "oddlast");
}

// A failed write shows in a later write or sync, with the target's reason, and nothing after it is
// written.
TEST(BackgroundSink, ReportsAFailedWriteLater) {
  SlowSink target(10);
  BackgroundSink sink(target, 3, BackgroundSink::Thread::Always);
  char block[] = {'a', 'b', 'c'};
  ASSERT_TRUE(sink.write("0123456789", 10));  // written at once
  ASSERT_FALSE(sink.handOff(block).empty());  // fails in the thread
  EXPECT_FALSE(sink.sync());
  EXPECT_FALSE(sink.write("def", 3));
  EXPECT_TRUE(sink.handOff(block).empty());
  EXPECT_FALSE(sink.sync());
  EXPECT_EQ(sink.failure(), "disk full");
  EXPECT_EQ(target.text, "0123456789");

  // Written at once, a small block fails at once.
  SlowSink full(2);
  BackgroundSink direct(full, 100);
  EXPECT_FALSE(direct.write("abc", 3));
  EXPECT_FALSE(direct.sync());
  EXPECT_EQ(direct.failure(), "disk full");
}

// A run that never fills a block starts no thread: a one-mail run pays nothing for it.
TEST(BackgroundSink, StartsNoThreadForShortOutput) {
  SlowSink target;
  {
    BackgroundSink sink(target, 100);
    ASSERT_TRUE(sink.write("short", 5));
    ASSERT_TRUE(sink.sync());
    EXPECT_EQ(sink.blocksWritten(), 0u);
  }
  EXPECT_EQ(target.text, "short");
}

// What main gives a batch run: where the process may use a second processor, the full blocks really go
// through the writer thread.
TEST(BackgroundSink, BatchOutputUsesTheThreadWhereItCan) {
  SlowSink target;
  std::optional<BackgroundSink> background;
  OutputSink& out = batchOutput(target, 16, background);
  std::vector<char> buffer(16);
  BufferedWriter writer(out, buffer);
  const std::string expected = pattern(16 * 50);
  writer.write(expected);
  ASSERT_TRUE(writer.sync());
  EXPECT_TRUE(target.text == expected);
  ASSERT_TRUE(background.has_value());
  if (!moreThanOneProcessor()) {
    EXPECT_EQ(background->blocksWritten(), 0u) << "held to one processor: every block written at once";
    GTEST_SKIP() << "held to one processor: no thread to see";
  }
  EXPECT_EQ(background->blocksWritten(), 49u);  // the last full buffer goes at the end, at once
}

}  // namespace
