// LineReader: splits an input stream into lines through fixed buffers, for the programs that read one
// item a line.
//
// A line ends at LF, CR LF or a lone CR, so files saved with any of the three read alike and count the
// same lines. A UTF-8 byte order mark at the very start of the input is skipped, as an editor may save
// one before the first line; anywhere else it is part of the line. Memory stays the same whatever the
// input: a line longer than LINE_BYTES keeps its first bytes, for a message, and drops the rest.
#pragma once

#include <algorithm>  // min
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "buffered_writer.h"
#include "flushing_source.h"
#include "streams.h"

class LineReader {
 public:
  // The longest line that is kept whole.
  static constexpr std::size_t LINE_BYTES = 1024;

  enum class Status {
    Line,        // line(), tooLong() and number() describe the next line
    End,         // the input has ended
    ReadFailed,  // a read failed, with the reason in failure(); the line it cut is dropped
  };

  // Reads from `source` into `buffer`, which must hold at least one byte and outlive the reader.
  LineReader(InputSource& source, std::span<char> buffer) : source_(source), buffer_(buffer) {}

  // Reads on to the end of the next line. A last line without a line end is a line too; after End or
  // ReadFailed every call returns End.
  Status next();

  // The line's bytes without its line end: all of them, or the first LINE_BYTES when tooLong(). They
  // stay valid until the next call to next().
  std::string_view line() const { return {line_, lineSize_}; }
  bool tooLong() const { return tooLong_; }
  // The line's number, counting from 1; blank lines count.
  long number() const { return number_; }

  std::string_view failure() const { return source_.failure(); }

  // The bytes of the current read after the last line, when the next line starts with them (no byte
  // order mark still to be looked for, no CR just before them whose LF they might begin with), at most
  // LINE_BYTES + 1 of them; empty otherwise. A caller that knows a line when it sees one can find it
  // there whole, with the LF that ends it, and take it with takeLine() instead of next(): no search for
  // its end, and never a line too long.
  std::string_view rest() const {
    if (atStart_ || afterCr_ || ended_) return {};
    return {pos_, std::min(static_cast<std::size_t>(end_ - pos_), LINE_BYTES + 1)};
  }
  // Takes the first `size` bytes of rest(), which must hold no CR, as the next line, and the LF after
  // them, which must be there: line() and number() then describe it as next() would have.
  void takeLine(std::size_t size) {
    line_ = pos_;
    lineSize_ = size;
    tooLong_ = false;
    ++number_;
    pos_ += size + 1;
  }

 private:
  // Takes the bytes of the current read up to the next line end into the line; true when one ended it.
  bool take();
  // The first CR or LF from pos_ on, or end_.
  const char* lineEnd();
  void keep(const char* bytes, std::size_t size);

  InputSource& source_;
  std::span<char> buffer_;
  const char* pos_ = nullptr;  // the bytes of the last read not yet taken: pos_ to end_
  const char* end_ = nullptr;
  // The read's first CR at or after the last line's start, or end_; null until looked for.
  const char* cr_ = nullptr;
  std::array<char, LINE_BYTES> kept_;  // a line gathered from several reads, or after a mark's bytes
  const char* line_ = kept_.data();    // the line: in kept_, or in place in the buffer
  std::size_t lineSize_ = 0;
  bool tooLong_ = false;
  long number_ = 0;
  std::size_t bomMatched_ = 0;  // bytes of a byte order mark matched at the start so far
  bool atStart_ = true;         // nothing but the start of a byte order mark has come yet
  bool afterCr_ = false;        // the last line ended at a CR, so an LF right after it ends nothing
  bool ended_ = false;
};

// What a readLines caller's `takeWhole` returns when it has taken no line.
inline constexpr std::size_t NO_WHOLE_LINE = static_cast<std::size_t>(-1);

// Reads the lines of `input` through a buffer of its own and hands each reader state to `take` (for
// line(), number() and tooLong()). When `inputMayWait`, `output` is handed on before every read, so that
// someone typing sees each result before the next line is awaited; otherwise (a batch) it goes out only
// as its buffer fills. Stops at the end of the input or once output has failed (a line that cut short is
// no line of the input): End; or at a failed read, with the reason in input.failure(): ReadFailed.
//
// The second form reads through `buffer` and first offers reader.rest() to `takeWhole` before each
// line: it returns the size of a line it has taken whole from there (an LF after it), or NO_WHOLE_LINE
// to have the next line read as usual and handed to `take`.
template <class Take, class TakeWhole>
LineReader::Status readLines(InputSource& input, std::span<char> buffer, BufferedWriter& output, bool inputMayWait,
                             Take take, TakeWhole takeWhole) {
  FlushingSource flushing(input, output);
  LineReader reader(inputMayWait ? static_cast<InputSource&>(flushing) : input, buffer);
  for (;;) {
    const std::size_t whole = takeWhole(reader.rest());
    if (whole != NO_WHOLE_LINE) {
      reader.takeLine(whole);
      if (output.failed()) return LineReader::Status::End;
      continue;
    }
    const LineReader::Status status = reader.next();
    if (output.failed() || status == LineReader::Status::End) return LineReader::Status::End;
    if (status == LineReader::Status::ReadFailed) return status;
    take(static_cast<const LineReader&>(reader));
  }
}

template <class Take>
LineReader::Status readLines(InputSource& input, BufferedWriter& output, bool inputMayWait, Take take) {
  std::array<char, 16 * 1024> buffer;
  return readLines(input, buffer, output, inputMayWait, take, [](std::string_view) { return NO_WHOLE_LINE; });
}
