#include "background_sink.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <optional>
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
    BackgroundSink sink(target, bufferSize);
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

// A handed-off block is written while the caller fills the sink's own buffer; the next block hands
// that one over and gets the first back, so the two change places and nothing is copied.
TEST(BackgroundSink, TheBuffersChangePlaces) {
  SlowSink target;
  char first[] = {'a', 'b', 'c', 'd'};
  const std::span<char> mine(first);
  std::span<char> next, after;
  {
    BackgroundSink sink(target, 4);
    next = sink.handOff(mine);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_NE(next.data(), mine.data());
    std::copy_n("efgh", 4, next.data());
    after = sink.handOff(next);
    EXPECT_EQ(after.data(), mine.data());  // written by now, and the caller's to fill again
    std::copy_n("ijkl", 4, after.data());
    ASSERT_TRUE(sink.write(after.data(), 4));  // a block that is not handed off is written at once
    EXPECT_EQ(target.text, "abcdefghijkl");
    EXPECT_EQ(sink.blocksWritten(), 2u);
  }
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
  BackgroundSink sink(target, 3);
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
