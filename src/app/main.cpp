// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <array>

#include "dialogue.h"
#include "program.h"

namespace {

// The buffers live outside the stack, so that the program runs on a small one; only the pages in use
// count toward memory.
std::array<char, 64 * 1024> inputBuffer;
std::array<char, OUTPUT_BLOCK_BYTES> outputBuffer;

int dialogue(const ProgramRun& run) {
  DialogueOptions options;
  options.outputEncoding = run.outputEncoding;
  options.errorEncoding = run.errorEncoding;
  options.inputMayWait = run.inputMayWait;
  options.codesOnly = run.options.codesOnly;
  options.inputBuffer = inputBuffer;
  options.outputBuffer = outputBuffer;

  return runDialogue(run.input, run.output, run.errors, options);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(MailcodeProgram, argc, argv, dialogue); }
