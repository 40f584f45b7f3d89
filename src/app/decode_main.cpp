// mailcode-decode: checks mail codes given as arguments, or one a line on standard input, and prints the
// fields of each valid one.
#include <clocale>
#include <span>
#include <string>
#include <vector>

#include "decode_session.h"
#include "fd_streams.h"
#include "platform.h"
#include "terminal.h"

int main(int argc, char** argv) {
  // Only the character set matters: it tells whether a terminal wants UTF-8 messages.
  std::setlocale(LC_CTYPE, "");
  prepareStandardStreams();

  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);
  DecodeOptions options;
  options.errorEncoding = encodingFor(2);
  const std::vector<std::string> words = utf8Arguments(argc, argv);
  std::vector<const char*> arguments;
  for (std::size_t i = 1; i < words.size(); ++i) arguments.push_back(words[i].c_str());
  return runDecode(arguments, input, output, errors, options);
}
