// mailcode-decode: checks mail codes given as arguments, or one a line on standard input, and prints the
// fields of each valid one.
#include <string>
#include <vector>

#include "decode_session.h"
#include "program.h"

namespace {

int decode(const ProgramRun& run) {
  DecodeOptions options;
  options.errorEncoding = run.errorEncoding;
  options.rule = run.options.any ? CodeRule::Any : CodeRule::Written;
  options.suggest = !run.options.noSuggest;
  std::vector<const char*> codes;
  for (const std::string& code : run.options.operands) codes.push_back(code.c_str());
  return runDecode(codes, run.input, run.output, run.errors, options);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(DecodeProgram, argc, argv, decode); }
