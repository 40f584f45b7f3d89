// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <array>
#include <optional>
#include <system_error>

#include "background_sink.h"
#include "dialogue.h"
#include "program.h"

namespace {

// The buffers live outside the stack, so that the program runs on a small one; only the pages in use
// count toward memory.
std::array<char, 64 * 1024> inputBuffer;
std::array<char, 1 << 20> outputBuffer;

int dialogue(const ProgramRun& run) {
  DialogueOptions options;
  options.outputEncoding = run.outputEncoding;
  options.errorEncoding = run.errorEncoding;
  options.inputMayWait = run.inputMayWait;
  options.codesOnly = run.options.codesOnly;
  options.inputBuffer = inputBuffer;
  options.outputBuffer = outputBuffer;

  // When no read can wait, the program only computes and writes: the writes then go on in a thread of
  // their own, beside the computing. Without a thread they are simply made in turn.
  std::optional<BackgroundSink> background;
  if (!options.inputMayWait) {
    try {
      // The buffer's halves are what the dialogue hands on in a batch run; anything less is output
      // that a message or the end waits for.
      background.emplace(run.output, outputBuffer.size() / 2);
    } catch (const std::system_error&) {
    }
  }
  OutputSink& out = background ? static_cast<OutputSink&>(*background) : run.output;
  return runDialogue(run.input, out, run.errors, options);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(MailcodeProgram, argc, argv, dialogue); }
