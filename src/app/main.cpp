// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "background_sink.h"
#include "dialogue.h"
#include "fd_streams.h"
#include "options.h"
#include "platform.h"  // prepareStandardStreams
#include "terminal.h"

namespace {

constexpr std::string_view USAGE =
    "Usage: mailcode [--encoding=auto|utf-8|cp932]\n"
    "Asks the numbers of a mail question by question (purpose, dungeon, floor, rescue text, mail ID,\n"
    "client, target, search item, reward type and item), prints the mail's code, and asks whether to\n"
    "go on: 0 ends. Answers are read from standard input, several to a line if you like.\n"
    "\n"
    "Options:\n"
    "  --encoding=auto|utf-8|cp932  encoding of standard output and error; auto (the default) gives a\n"
    "                               terminal UTF-8 (code page 932 in a Shift_JIS locale) and pipes and\n"
    "                               files code page 932\n"
    "  -h, --help                   show this help and exit\n"
    "  -V, --version                show the version and exit\n"
    "\n"
    "Exit status: 0 when every answer was taken and the input ended where a mail begins or at 0;\n"
    "1 when an answer was rejected, the input ended inside a mail, or reading or writing failed;\n"
    "2 for a wrong command line.\n"
    "\n"
    "Example: printf '2 12 7 255 65535 30 150 9 20 0\\n' | mailcode | iconv -f CP932 -t UTF-8\n";

// The buffers live outside the stack, so that the program runs on a small one; only the pages in use
// count toward memory.
std::array<char, 64 * 1024> inputBuffer;
std::array<char, 1 << 20> outputBuffer;

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);

  ProgramOptions parsed;
  const int status = parseCommandLine({"mailcode", USAGE}, argc, argv, parsed, output, errors);
  if (status >= 0) return status;

  DialogueOptions options;
  options.outputEncoding = encodingFor(1, parsed.encoding);
  options.errorEncoding = encodingFor(2, parsed.encoding);
  options.inputMayWait = readsMayWait(0);
  options.inputBuffer = inputBuffer;
  options.outputBuffer = outputBuffer;

  // When no read can wait, the program only computes and writes: the writes then go on in a thread of
  // their own, beside the computing. Without a thread they are simply made in turn.
  std::optional<BackgroundSink> background;
  if (!options.inputMayWait) {
    try {
      // The buffer's halves are what the dialogue hands on in a batch run; anything less is output
      // that a message or the end waits for.
      background.emplace(output, outputBuffer.size() / 2);
    } catch (const std::system_error&) {
    }
  }
  OutputSink& out = background ? static_cast<OutputSink&>(*background) : output;
  return runDialogue(input, out, errors, options);
}
