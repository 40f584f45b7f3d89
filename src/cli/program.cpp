#include "program.h"

#include <string>

#include "fd_streams.h"
#include "platform.h"  // prepareStandardStreams
#include "terminal.h"

int runProgram(const ProgramSpec& program, int argc, char** argv, int (*work)(const ProgramRun&)) {
  prepareStandardStreams();
  FdSource input(0);
  FdSink output(1);
  FdSink errors(2);

  ProgramOptions options;
  const int status = parseCommandLine(program, argc, argv, options, output, errors);
  if (status >= 0) return status;
  const Encoding errorEncoding = encodingFor(2, options.encoding);
  if (program.inputHint != nullptr && options.operands.empty() && isTerminal(0)) {
    const Text& hint = *program.inputHint;
    const std::string line = std::string(program.name) + ": " + std::string(hint.in(errorEncoding)) +
                             std::string(endOfTerminalInput.in(errorEncoding)) + "\n";
    errors.write(line.data(), line.size());
  }
  return work({input, output, errors, options, encodingFor(1, options.encoding), errorEncoding,
               readsMayWait(0)});
}
