// Messages on standard error, each one only after everything that standard output was given before it,
// so that a terminal, or a file that takes both streams, shows them in the order they happened. Where
// the error stream holds its messages back (the two streams go to different files), they wait for
// nothing.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "buffered_writer.h"
#include "decimal.h"  // for the numbers in messages
#include "safe_text.h"
#include "streams.h"
#include "texts.h"

// Writes `program`, ": ", `message`, ": ", the system's `reason` shown in printable ASCII and a line feed to
// `errors` in one write: Messages::writeFailure's line, for where there are no Messages yet. False if
// it could not be written.
bool writeFailureLine(OutputSink& errors, std::string_view program, Encoding encoding, const Text& message,
                      std::string_view reason);

class Messages {
 public:
  // A message line holds at most this many bytes; longer ones are cut. Enough for the longest input
  // that a message quotes, shown safely, and the words around it.
  static constexpr std::size_t LINE_BYTES = 2048;
  static_assert(SafeText::CAPACITY + 512 <= LINE_BYTES, "a quoted input and its message fit one line");

  // Every message line begins with `program` and ": ".
  Messages(BufferedWriter& output, OutputSink& errors, Encoding encoding, std::string_view program)
      : output_(output), errors_(errors), encoding_(encoding), program_(program) {}

  // The encoding of the message stream.
  Encoding encoding() const { return encoding_; }

  // Waits until standard output has written what it was given (unless the error stream holds back),
  // then writes the program's name and
  // `parts`, joined, in one write. The parts end with a line feed.
  void write(std::initializer_list<std::string_view> parts);

  // write's line put together whole by the caller, `program` and ": " first: for a message sent often,
  // whose fixed parts the caller joins once.
  void writeLine(std::string_view line);

  // The program's name, that every line begins with.
  std::string_view program() const { return program_; }

  // Writes `message` (without a line feed), ": " and the system's `reason`, shown in printable ASCII.
  void writeFailure(const Text& message, std::string_view reason);

  // Writes the rest of standard output out. Returns `status`, or 1 after a message with the system's
  // reason if the output could not be written, and 1 if a message could not be written: there is
  // nowhere left to say so, so the status does.
  int finish(int status);

 private:
  BufferedWriter& output_;
  OutputSink& errors_;
  Encoding encoding_;
  std::string_view program_;
  bool lost_ = false;  // a message could not be written
};
