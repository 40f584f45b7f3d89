// BufferedWriter: collects output in a caller-provided buffer and hands it to a sink in large blocks.
//
// A full buffer goes through the sink's handOff(), which says what to fill next: the same buffer, or
// for a sink that writes in the background, one of its own while it writes the full one.
#pragma once

#include <cstddef>
#include <cstring>  // memcpy
#include <span>
#include <string_view>

#include "streams.h"

class BufferedWriter {
 public:
  // `buffer` must hold at least one byte and outlive the writer.
  BufferedWriter(OutputSink& sink, std::span<char> buffer) : sink_(sink), buffer_(buffer), open_(buffer.size()) {}

  // Appends `bytes`, passing full buffers on to the sink. After a failed write everything is dropped.
  void write(std::string_view bytes) {
    if (!tryWrite(bytes)) writeSlow(bytes);
  }

  // Appends `bytes` if they fit in the buffer and no write has failed; false, with nothing done, if not.
  // Inline, so that a constant text becomes a few fixed moves. A caller that sees true knows that
  // nothing has failed.
  bool tryWrite(std::string_view bytes) {
    if (bytes.size() > open_ - used_ || bytes.empty()) return false;
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }

  // Where `n` (at least 1) bytes may be written in place, to be counted by commit(); nullptr, with
  // nothing done, if they do not fit in the buffer or a write has failed. Saves a copy for a caller that
  // builds its output piece by piece.
  char* reserve(std::size_t n) { return n <= open_ - used_ ? buffer_.data() + used_ : nullptr; }

  // Counts the bytes written in place from what reserve() gave up to `end`, within the `n` reserved.
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Passes what is buffered on to the sink; false once any write has failed.
  bool flush();

  // Flushes, then waits until the sink has written everything; false once any write has failed. Before
  // anything that must come after this output elsewhere (a message on standard error), and at the end.
  bool sync();

  bool failed() const { return failed_; }

  // Why the write failed, once failed().
  std::string_view failure() const { return sink_.failure(); }

 private:
  void writeSlow(std::string_view bytes);
  void fail();

  OutputSink& sink_;
  std::span<char> buffer_;
  std::size_t used_ = 0;
  std::size_t open_;  // the buffer's size, or 0 once a write has failed, so one compare covers both
  bool failed_ = false;
};
