#include "line_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "io/failing_source.h"
#include "io/memory_streams.h"

namespace {

// Every line as "<number>:<bytes>|", "!|" after the bytes of a line cut short, then "F" for a failed
// read; and that every call after the end stays at the end. With `takeWhole`, every line that rest()
// shows whole, up to an LF with no CR before it, is taken with takeLine(), as a caller that knows every line would.
std::string linesOf(InputSource& source, std::size_t bufferSize, bool takeWhole = false) {
  std::vector<char> buffer(bufferSize);
  LineReader reader(source, buffer);
  std::string shown;
  for (;;) {
    const std::string_view rest = reader.rest();
    if (const std::size_t lf = rest.find_first_of("\r\n");
        takeWhole && lf != std::string_view::npos && rest[lf] == '\n') {
      reader.takeLine(lf);
      shown += std::to_string(reader.number()) + ":" + std::string(reader.line()) + "|";
      continue;
    }
    const LineReader::Status status = reader.next();
    if (status == LineReader::Status::Line) {
      shown += std::to_string(reader.number()) + ":" + std::string(reader.line()) + (reader.tooLong() ? "!|" : "|");
      continue;
    }
    if (status == LineReader::Status::ReadFailed) shown += "F";
    EXPECT_EQ(reader.next(), LineReader::Status::End);
    return shown;
  }
}

TEST(LineReader, SplitsAtEveryLineEndAndSkipsAByteOrderMarkAtTheStart) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string full(LineReader::LINE_BYTES, 'x');
  const struct {
    std::string input;
    std::string lines;
  } kCases[] = {
      {"", ""},
      {"a", "1:a|"},
      {"a\n", "1:a|"},
      {"a\r\nb\rc\n\nd", "1:a|2:b|3:c|4:|5:d|"},
      {"\r\r\n\n", "1:|2:|3:|"},  // a lone CR, a CR LF, an LF
      {"\n\r", "1:|2:|"},         // an LF then a CR is two line ends
      {"a\r", "1:a|"},
      {bom + "a\n", "1:a|"},
      {bom, ""},
      {bom + "\r\n", "1:|"},
      {bom + bom, "1:" + bom + "|"},               // only the first is skipped
      {"a\n" + bom + "b", "1:a|2:" + bom + "b|"},  // not at the start: part of the line
      {"\xEF\xBBx\n", "1:\xEF\xBBx|"},             // a mark begun but not finished is the line's
      {"\xEF\xBB", "1:\xEF\xBB|"},
      {"\xEF\n", "1:\xEF|"},
      {"\xEF" + bom, "1:\xEF" + bom + "|"},
      {bom + full + "\n", "1:" + full + "|"},  // the mark does not count toward the length
      {full + "\n" + full + "yy\r\nz", "1:" + full + "|2:" + full + "!|3:z|"},
      {full + "y", "1:" + full + "!|"},
      {"a\nb\n\nc\r\nd\n", "1:a|2:b|3:|4:c|5:d|"},  // whole lines between and after the others
      {"\r\n\n", "1:|2:|"},                         // the LF of a CR LF begins no line
      {full + "\n" + full + "y\na\n", "1:" + full + "|2:" + full + "!|3:a|"},
  };
  for (const auto& c : kCases)
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1} << 20})
      for (std::size_t bufferSize : {std::size_t{1}, std::size_t{4096}})
        for (bool takeWhole : {false, true}) {
          StringSource source(c.input, chunk);
          EXPECT_EQ(linesOf(source, bufferSize, takeWhole), c.lines)
              << c.input << " chunk " << chunk << " buffer " << bufferSize << (takeWhole ? " taking whole lines" : "");
        }
}

// A failed read ends the input; the line it cut short is dropped, since its end is not known.
TEST(LineReader, ReadFailureDropsTheLineItCut) {
  FailingSource cut("a\nbc", 2);
  EXPECT_EQ(linesOf(cut, 16), "1:a|F");
  FailingSource whole("a\r\n", 2);
  EXPECT_EQ(linesOf(whole, 16), "1:a|F");
}

}  // namespace
