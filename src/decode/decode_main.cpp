// mailcode-decode: checks mail codes given as arguments, or one a line on standard input, and prints the
// fields of each valid one.
#include <array>
#include <string>
#include <vector>

#include "decode_session.h"
#include "program.h"

namespace {

// As large as the dialogue's, and outside the stack, so that the program runs on a small one; only the
// pages in use count toward memory.
std::array<char, OUTPUT_BLOCK_BYTES> outputBuffer;

int decode(const ProgramRun& run) {
  DecodeOptions options;
  options.errorEncoding = run.errorEncoding;
  options.outputBuffer = outputBuffer;
  options.inputMayWait = run.inputMayWait;
  options.rule = run.options.any ? CodeRule::Any : CodeRule::Written;
  options.suggest = !run.options.noSuggest;
  options.json = run.options.json;
  std::vector<const char*> codes;
  for (const std::string& code : run.options.operands) codes.push_back(code.c_str());
  return runDecode(codes, run.input, run.output, run.errors, options);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(DecodeProgram, argc, argv, decode); }
