// Messages on standard error, each one only after everything that standard output was given before it,
// so that a terminal, or a file that takes both streams, shows them in the order they happened.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "buffered_writer.h"
#include "streams.h"
#include "texts.h"

class Messages {
 public:
  // A message line holds at most this many bytes; longer ones are cut.
  static constexpr std::size_t LINE_BYTES = 512;

  Messages(BufferedWriter& output, OutputSink& errors, Encoding encoding)
      : output_(output), errors_(errors), encoding_(encoding) {}

  // The encoding of the message stream.
  Encoding encoding() const { return encoding_; }

  // Hands what standard output holds on, then writes `parts`, joined, in one write.
  void write(std::initializer_list<std::string_view> parts);

  // Hands the rest of standard output on. Returns `status`, or 1 after a message if the output could
  // not be written.
  int finish(int status);

 private:
  BufferedWriter& output_;
  OutputSink& errors_;
  Encoding encoding_;
};
