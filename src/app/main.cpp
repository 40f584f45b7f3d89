// mailcode: asks for the numbers of a mail and prints its code, until told to stop.
#include <clocale>

#include "dialogue.h"
#include "io.h"
#include "terminal.h"

int main() {
  // Only the character set matters: it tells whether a terminal wants UTF-8.
  std::setlocale(LC_CTYPE, "");

  FdSource input(0);
  // Codes are written out by a thread of their own while the next ones are made; if it cannot be
  // started, the sink writes them itself.
  BackgroundFdSink output(1);
  output.start();
  FdSink errors(2);
  DialogueOptions options;
  options.outputEncoding = encodingFor(1);
  options.errorEncoding = encodingFor(2);
  return runDialogue(input, output, errors, options);
}
