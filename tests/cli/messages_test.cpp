#include "messages.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "collecting_sink.h"
#include "io/memory_streams.h"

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
