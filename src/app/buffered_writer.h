// BufferedWriter: collects output in a caller-provided buffer and hands it to a sink in large blocks.
#pragma once

#include <cstddef>
#include <cstring>  // memcpy
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "io.h"

class BufferedWriter {
 public:
  // `buffer` must hold at least one byte and outlive the writer.
  BufferedWriter(OutputSink& sink, std::span<char> buffer) : sink_(sink), buffer_(buffer), open_(buffer.size()) {}

  // Appends `bytes`, passing full buffers on to the sink. After a failed write everything is dropped.
  void write(std::string_view bytes) {
    if (!tryWrite(bytes)) writeSlow(bytes);
  }

  // Appends `bytes` if they fit in the buffer and no write has failed; false, with nothing done, if not.
  // The common case stays inline: a batch run writes a dozen texts per mail, and with a constant text
  // the copy is a few fixed moves. A caller that sees true knows that nothing has failed.
  bool tryWrite(std::string_view bytes) {
    if (bytes.size() > open_ - used_ || bytes.empty()) return false;
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }

  // Appends the constant `Size` bytes at `bytes` a whole block of BLOCK bytes at a time, in a fixed run
  // of moves with no branch (a plain copy of a few hundred bytes becomes a string instruction that
  // costs more than the moves). The bytes must be readable to the end of their last block, and room()
  // must reach that end too; what lands past the text is written over by whatever follows it.
  static constexpr std::size_t BLOCK = 16;
  template <std::size_t Size>
  void appendBlocks(const char* bytes) {
    char* const to = buffer_.data() + used_;
#if defined(__SSE2__)
#pragma GCC unroll 64
    for (std::size_t b = 0; b < (Size + BLOCK - 1) / BLOCK; ++b)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + BLOCK * b),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + BLOCK * b)));
#else
    std::memcpy(to, bytes, Size);
#endif
    used_ += Size;
  }

  // How many bytes tryWrite() takes before the buffer must go to the sink: 0 once a write has failed.
  std::size_t room() const { return open_ - used_; }

  // Passes what is buffered on to the sink; false once any write has failed.
  bool flush();

  bool failed() const { return failed_; }

 private:
  void writeSlow(std::string_view bytes);
  void drain();

  OutputSink& sink_;
  std::span<char> buffer_;
  std::size_t used_ = 0;
  std::size_t open_;  // the buffer's size, or 0 once a write has failed, so one compare covers both
  bool failed_ = false;
};
