// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <array>
#include <clocale>
#include <optional>
#include <system_error>

#include "background_sink.h"
#include "dialogue.h"
#include "fd_streams.h"
#include "platform.h"
#include "terminal.h"

namespace {

// The buffers live outside the stack, so that the program runs on a small one; only the pages in use
// count toward memory.
std::array<char, 64 * 1024> inputBuffer;
std::array<char, 1 << 20> outputBuffer;

}  // namespace

int main() {
  // Only the character set matters: it tells whether a terminal wants UTF-8.
  std::setlocale(LC_CTYPE, "");
  prepareStandardStreams();

  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);
  DialogueOptions options;
  options.outputEncoding = encodingFor(1);
  options.errorEncoding = encodingFor(2);
  options.inputMayWait = readsMayWait(0);
  options.inputBuffer = inputBuffer;
  options.outputBuffer = outputBuffer;

  // When no read can wait, the program only computes and writes: the writes then go on in a thread of
  // their own, beside the computing. Without a thread they are simply made in turn.
  std::optional<BackgroundSink> background;
  if (!options.inputMayWait) {
    try {
      background.emplace(output);
    } catch (const std::system_error&) {
    }
  }
  OutputSink& out = background ? static_cast<OutputSink&>(*background) : output;
  return runDialogue(input, out, errors, options);
}
