// mailcode-decode: checks mail codes given as arguments, or one a line on standard input, and prints the
// fields of each valid one.
#include <string>
#include <vector>

#include "decode_session.h"
#include "fd_streams.h"
#include "options.h"
#include "platform.h"  // prepareStandardStreams
#include "terminal.h"

namespace {

// Adjacent literals join into one string, so each line needs its own \n. Nothing ties this text to
// the option handling in main, so a changed option, default or exit status has to be changed here
// as well.
constexpr std::string_view USAGE =
    "Usage: mailcode-decode [--any] [--no-suggest] [--encoding=auto|utf-8|cp932] [CODE...]\n"
    "Reads mail codes and prints the fields of each valid one on a line:\n"
    "  purpose=2 dungeon=12 floor=7 rescueText=255 mailId=65535 client=150 target=150 searchItem=48\n"
    "  rewardType=9 rewardItem=20\n"
    "Each CODE argument is one code; with none, standard input holds one code a line (blank lines are\n"
    "skipped). A code may be UTF-8 or code page 932, with or without spaces, and the ASCII and\n"
    "half-width forms of a code character stand for it. A code that is damaged or that no encoder\n"
    "writes is reported on standard error with its line or argument number, followed by a line for\n"
    "each valid code one usual slip of copying away from it; such a guess never gets its fields\n"
    "printed. The other codes are still read.\n"
    "\n"
    "Options:\n"
    "  --any                        accept every code whose checksum and fixed fields are right, also\n"
    "                               one whose fields no encoder writes\n"
    "  --no-suggest                 do not look for the codes near a rejected one\n"
    "  --encoding=auto|utf-8|cp932  encoding of the messages on standard error; auto (the default)\n"
    "                               gives a terminal UTF-8 (code page 932 in a Shift_JIS locale) and\n"
    "                               pipes and files code page 932\n"
    "  -h, --help                   show this help and exit\n"
    "  -V, --version                show the version and exit\n"
    "\n"
    "Exit status: 0 when every code was valid; 1 when any was not, or reading or writing failed;\n"
    "2 for a wrong command line.\n"
    "\n"
    "Example: mailcode-decode < codes.txt > fields.txt\n";

}  // namespace

int main(int argc, char** argv) {
  prepareStandardStreams();
  // Descriptors 0, 1 and 2 are standard input, output and error; results and messages keep
  // separate sinks so that redirecting the fields leaves the messages out of them.
  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);

  ProgramOptions parsed;
  const int status =
      parseCommandLine({"mailcode-decode", USAGE, /*takesOperands=*/true, /*takesAny=*/true, /*takesNoSuggest=*/true},
                       argc, argv, parsed, output, errors);
  // A negative status means carry on; zero or more is already the exit status, as with 2 for a
  // wrong command line, and no code is read.
  if (status >= 0) return status;

  DecodeOptions options;
  // The 2 is standard error's descriptor, because auto depends on where the messages go, not on
  // where the fields go.
  options.errorEncoding = encodingFor(2, parsed.encoding);
  options.rule = parsed.any ? CodeRule::Any : CodeRule::Written;
  options.suggest = !parsed.noSuggest;
  // These pointers borrow the characters of parsed.operands, so parsed must stay alive and its
  // operands unchanged until runDecode returns. With no operands the list stays empty, which
  // selects standard input.
  std::vector<const char*> codes;
  for (const std::string& code : parsed.operands) codes.push_back(code.c_str());
  return runDecode(codes, input, output, errors, options);
}
