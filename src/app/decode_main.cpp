// mailcode-decode: checks mail codes given as arguments, or one a line on standard input, and prints the
// fields of each valid one.
#include <clocale>
#include <span>

#include "decode_session.h"
#include "fd_streams.h"
#include "terminal.h"

int main(int argc, char** argv) {
  // Only the character set matters: it tells whether a terminal wants UTF-8 messages.
  std::setlocale(LC_CTYPE, "");

  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);
  DecodeOptions options;
  options.errorEncoding = encodingFor(2);
  const std::span<const char* const> arguments(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  return runDecode(arguments, input, output, errors, options);
}
