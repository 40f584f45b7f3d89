#include "messages.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "background_sink.h"
#include "collecting_sink.h"
#include "io/memory_streams.h"
#include "processors.h"

namespace {

// Two pieces of output, each followed by a message, with the error stream written at once or collected
// in a buffer of `collect` bytes. Written at once, each message waits for the output before it (one
// write of standard output each); collected, standard output is not flushed for them, and the messages
// go out in as few writes as the buffer allows, the rest at the end.
TEST(Messages, WaitForTheOutputOnlyWhereTheyAreWrittenAtOnce) {
  struct Case {
    const char* name;
    std::size_t collect;  // 0: written at once
    std::size_t outWritesBeforeEnd;
    std::size_t errWritesBeforeFlush;
    std::size_t errWrites;
  };
  static const Case kCases[] = {
      {"written at once", 0, 2, 2, 2},
      {"collected in a large buffer", 1024, 0, 0, 1},
      {"collected in a buffer that holds one message", 16, 0, 1, 2},
  };
  for (const Case& c : kCases) {
    StringSink out, err;
    std::vector<char> outBuffer(1024), errBuffer(c.collect);
    BufferedWriter output(out, outBuffer);
    std::optional<CollectingSink> collected;
    if (c.collect > 0) collected.emplace(err, errBuffer);
    OutputSink& errors = collected ? static_cast<OutputSink&>(*collected) : err;
    Messages messages(output, errors, Encoding::Utf8, "prog");
    output.write("one");
    messages.write({"first\n"});
    output.write("two");
    messages.write({"again\n"});
    EXPECT_EQ(out.writes(), c.outWritesBeforeEnd) << c.name;
    EXPECT_EQ(err.writes(), c.errWritesBeforeFlush) << c.name;
    EXPECT_EQ(messages.finish(0), 0) << c.name;
    if (collected) {
      EXPECT_TRUE(collected->flush()) << c.name;
    }
    EXPECT_EQ(out.text, "onetwo") << c.name;
    EXPECT_EQ(err.text, "prog: first\nprog: again\n") << c.name;
    EXPECT_EQ(err.writes(), c.errWrites) << c.name;
  }
}

// Collected messages are handed on in whole blocks, so that a writer thread can write each while the next
// one fills: messages of every size, some larger than a block, arrive whole and in order.
TEST(Messages, CollectedBlocksGoToAWriterThreadWhole) {
  StringSink err;
  std::vector<char> buffer(16);
  std::string expected;
  {
    BackgroundSink writer(err, buffer.size());
    CollectingSink collected(writer, buffer);
    for (int i = 0; i < 200; ++i) {
      const std::string message = std::to_string(i) + ":" +
                                  std::string(static_cast<std::size_t>(i % 41), static_cast<char>('a' + i % 26)) + "\n";
      expected += message;
      ASSERT_TRUE(collected.write(message.data(), message.size())) << i;
    }
    EXPECT_TRUE(collected.flush());
    EXPECT_TRUE(writer.sync());
    if (moreThanOneProcessor())
      EXPECT_GT(writer.blocksWritten(), 100u) << "of " << expected.size() / buffer.size() << " whole blocks";
    else
      EXPECT_EQ(writer.blocksWritten(), 0u) << "held to one processor: no thread";
  }
  EXPECT_EQ(err.text, expected);
}

// A failed write of the collected messages shows in flush() and every later write.
TEST(Messages, CollectedWriteFailureIsKept) {
  StringSink err(3);
  std::vector<char> buffer(8);
  CollectingSink sink(err, buffer);
  EXPECT_TRUE(sink.write("abcd", 4));
  EXPECT_FALSE(sink.flush());
  EXPECT_FALSE(sink.write("e", 1));
  EXPECT_FALSE(sink.flush());
  EXPECT_EQ(err.text, "");
}

}  // namespace
