// mailcode-encode: makes mail codes from the values of their fields, given as arguments or one mail a
// line on standard input.
#include <string>
#include <vector>

#include "encode_session.h"
#include "fd_streams.h"
#include "options.h"
#include "platform.h"  // prepareStandardStreams
#include "terminal.h"

namespace {

// The field names and ranges are written out by hand, so a change to NamedFields or to the width
// of a field must be repeated here.
constexpr std::string_view USAGE =
    "Usage: mailcode-encode [--encoding=auto|utf-8|cp932] [NAME=VALUE...]\n"
    "Makes mail codes from the values of their fields and prints each code on a line of its own, as\n"
    "mailcode prints it. The NAME=VALUE arguments are the fields of one mail; with none, standard input\n"
    "holds one mail a line in the same form, its words separated by spaces or tabs (blank lines are\n"
    "skipped). The names are those that mailcode-decode prints, each with the values its field holds:\n"
    "  purpose 0-7, dungeon 0-127, floor 0-127, rescueText 0-255, mailId 0-65535, client 0-511,\n"
    "  target 0-511, searchItem 0-255, rewardType 0-15, rewardItem 0-255\n"
    "A value is decimal digits, with no sign; a name left out is 0. A mail with a word that is not\n"
    "NAME=VALUE, an unknown or repeated name, or a value its field cannot hold is reported on standard\n"
    "error with its line or argument number and gets no code; the other mails are still made.\n"
    "\n"
    "Options:\n"
    "  --encoding=auto|utf-8|cp932  encoding of standard output and error; auto (the default) gives a\n"
    "                               terminal UTF-8 (code page 932 in a Shift_JIS locale) and pipes and\n"
    "                               files code page 932\n"
    "  -h, --help                   show this help and exit\n"
    "  -V, --version                show the version and exit\n"
    "\n"
    "Exit status: 0 when every mail was made; 1 when any was rejected, or reading or writing failed;\n"
    "2 for a wrong command line.\n"
    "\n"
    "Example: mailcode-encode purpose=4 dungeon=40 floor=12 client=7 searchItem=100 > code.txt\n";

}  // namespace

// The exit status comes from parseCommandLine when that ends the run, otherwise from runEncode.
int main(int argc, char** argv) {
  prepareStandardStreams();
  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);

  ProgramOptions parsed;
  const int status =
      parseCommandLine({"mailcode-encode", USAGE, /*takesOperands=*/true}, argc, argv, parsed, output, errors);
  // A negative status means that the run goes on; 0 or more is already the exit status, so nothing
  // is read from input here.
  if (status >= 0) return status;

  EncodeOptions options;
  // Each descriptor is asked about separately, since they may lead to different places: with auto,
  // output sent to a file gets code page 932 while errors on a UTF-8 terminal stay UTF-8.
  options.outputEncoding = encodingFor(1, parsed.encoding);
  options.errorEncoding = encodingFor(2, parsed.encoding);
  std::vector<const char*> mail;
  // The pointers refer to the strings inside parsed.operands, so parsed must outlive the call
  // below and its operands stay unchanged. The loop variable must remain a reference, as pointers
  // into a copy would dangle after each pass.
  for (const std::string& word : parsed.operands) mail.push_back(word.c_str());
  // Without operands mail is empty, the case in which the usage text promises one mail a line from
  // standard input.
  return runEncode(mail, input, output, errors, options);
}
