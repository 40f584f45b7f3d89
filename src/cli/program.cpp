#include "program.h"

#include <array>
#include <optional>
#include <string>

#include "background_sink.h"
#include "collecting_sink.h"
#include "fd_streams.h"
#include "platform.h"  // prepareStandardStreams, inputIsOutput, outputAndErrorsApart, widenPipe
#include "terminal.h"

namespace {

const Text inputIsOutputText = text<"入力と出力が同じファイルです\n">;

// A batch's standard output: a pipe widened to a block, and the blocks written by a thread made in
// `writer` where that pays.
OutputSink& batchStandardOutput(OutputSink& output, std::optional<BackgroundSink>& writer) {
  widenPipe(1, OUTPUT_BLOCK_BYTES);
  return batchOutput(output, OUTPUT_BLOCK_BYTES, writer);
}

}  // namespace

int runProgram(const ProgramSpec& program, int argc, char** argv, int (*work)(const ProgramRun&)) {
  prepareStandardStreams();
  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);

  ProgramOptions options;
  const int status = parseCommandLine(program, argc, argv, options, output, errors);
  if (status >= 0) return status;
  const Encoding errorEncoding = encodingFor(2, options.encoding);
  const bool readsInput = options.operands.empty();
  if (readsInput && inputIsOutput()) {
    // Each answer read would come back as output to be read again, until the disk is full.
    const std::string line = std::string(program.name) + ": " + std::string(inputIsOutputText.in(errorEncoding));
    errors.write(line.data(), line.size());
    return 1;
  }
  if (program.inputHint != nullptr && readsInput && isTerminal(0)) {
    const Text& hint = *program.inputHint;
    const std::string line = std::string(program.name) + ": " + std::string(hint.in(errorEncoding)) +
                             std::string(endOfTerminalInput.in(errorEncoding)) + "\n";
    errors.write(line.data(), line.size());
  }
  // In a batch, messages for a file of their own go out in blocks, written by a thread of their own once
  // a first block is full, as the output's are, where a second processor can take them. For a terminal
  // or a shared file they go out each at once, and so they do wherever someone may be waiting to answer
  // after reading them.
  const bool inputMayWait = readsMayWait(0);
  static std::array<char, OUTPUT_BLOCK_BYTES> messageBuffer;
  std::optional<BackgroundSink> messageWriter;
  std::optional<CollectingSink> collected;
  if (!inputMayWait && outputAndErrorsApart())
    collected.emplace(batchOutput(errors, messageBuffer.size(), messageWriter), messageBuffer);
  OutputSink& messages = collected ? static_cast<OutputSink&>(*collected) : errors;
  std::optional<BackgroundSink> outputWriter;
  OutputSink& out = inputMayWait ? static_cast<OutputSink&>(output) : batchStandardOutput(output, outputWriter);
  const int result =
      work({input, out, messages, options, encodingFor(1, options.encoding), errorEncoding, inputMayWait});
  if (collected) collected->flush();
  // A message that could not be written, the last block of collected ones too, fails the run: there is
  // nowhere left to say so.
  return errors.failed() && result == 0 ? 1 : result;
}
