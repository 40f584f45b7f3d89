// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <clocale>

#include "dialogue.h"
#include "io.h"
#include "terminal.h"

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
  return runDialogue(input, output, errors, options);
}
