// mailcode-encode: makes mail codes from the values of their fields, given as arguments or one mail a
// line on standard input.
#include <array>
#include <string>
#include <vector>

#include "encode_session.h"
#include "program.h"

namespace {

// As large as the dialogue's, and outside the stack, so that the program runs on a small one; only the
// pages in use count toward memory.
std::array<char, 64 * 1024> inputBuffer;
std::array<char, OUTPUT_BLOCK_BYTES> outputBuffer;

int encode(const ProgramRun& run) {
  EncodeOptions options;
  options.outputEncoding = run.outputEncoding;
  options.errorEncoding = run.errorEncoding;
  options.json = run.options.json;
  options.inputBuffer = inputBuffer;
  options.outputBuffer = outputBuffer;
  options.inputMayWait = run.inputMayWait;
  std::vector<const char*> mail;
  for (const std::string& word : run.options.operands) mail.push_back(word.c_str());
  return runEncode(mail, run.input, run.output, run.errors, options);
}

}  // namespace

int main(int argc, char** argv) { return runProgram(EncodeProgram, argc, argv, encode); }
