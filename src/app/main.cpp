// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <array>
#include <clocale>

#include "dialogue.h"
#include "io.h"
#include "terminal.h"

namespace {

// Standard output goes to the kernel a megabyte at a time. Into a file, each such write first
// reserves its blocks (see FdSink), which pays more the larger the blocks: writing 91 MB cost the
// kernel about a seventh less than in quarter-megabyte writes. Only the pages in use count toward
// memory.
std::array<char, 1 << 20> outputBuffer;

}  // namespace

int main() {
  // Only the character set matters: it tells whether a terminal wants UTF-8.
  std::setlocale(LC_CTYPE, "");

  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);
  DialogueOptions options;
  options.outputEncoding = encodingFor(1);
  options.errorEncoding = encodingFor(2);
  options.inputMayWait = readsMayWait(0);
  options.outputBuffer = outputBuffer;
  return runDialogue(input, output, errors, options);
}
