/*
 * Builds each message as one line in a fixed buffer and hands it to the error stream in a single
 * write. A message that cannot be written is remembered in lost_ and the run goes on; finish()
 * later turns that into exit status 1. Output is synced before a failure is reported and at the
 * end, so finish() has to come after the last output and message.
 */
#include "messages.h"

#include <array>

#include "text_buffer.h"

namespace {

// The system's `reason` for a failure in printable ASCII.
TextBuffer<128> shownReason(std::string_view reason) {
  TextBuffer<128> shown;
  for (char c : reason.substr(0, 128)) {
    const char printable = c >= 0x20 && c < 0x7F ? c : '?';
    shown.add({&printable, 1});
  }
  if (shown.view().empty()) shown.add("unknown reason");
  return shown;
}

}  // namespace

// Needs no Messages object, only a sink. The line reads "program: message: reason", and just the
// message depends on the encoding.
bool writeFailureLine(OutputSink& errors, std::string_view program, Encoding encoding, const Text& message,
                      std::string_view reason) {
  const TextBuffer<128> shown = shownReason(reason);
  TextBuffer<Messages::LINE_BYTES> line;
  for (std::string_view part : {program, std::string_view(": "), message.in(encoding), std::string_view(": "),
                                shown.view(), std::string_view("\n")})
    line.add(part);
  const std::string_view bytes = line.view();
  return errors.write(bytes.data(), bytes.size());
}

void Messages::write(std::initializer_list<std::string_view> parts) {
  TextBuffer<LINE_BYTES> line;
  line.add(program_);
  line.add(": ");
  for (std::string_view part : parts) line.add(part);
  writeLine(line.view());
}

void Messages::writeLine(std::string_view line) {
  // Where nobody sees the two streams' order, standard output is not held up for a message.
  if (!errors_.holdsBack()) output_.sync();
  if (!errors_.write(line.data(), line.size())) lost_ = true;
}

// A failed last sync gives 1 whatever status was passed in, and so does a lost message: finish(2)
// returns 1 if either happened. The sync comes first because the failure message it may cause is
// itself written to the error stream.
int Messages::finish(int status) {
  if (!output_.sync()) {
    writeFailure(texts::writeFailed, output_.failure());
    return 1;
  }
  return lost_ ? 1 : status;
}

void Messages::writeFailure(const Text& message, std::string_view reason) {
  // Unlike writeLine, this syncs whether or not the error stream holds back. The result is not
  // looked at here; finish() syncs again and decides the status.
  output_.sync();
  if (!writeFailureLine(errors_, program_, encoding_, message, reason)) lost_ = true;
}
