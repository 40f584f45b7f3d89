#include "program.h"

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
  return work({input, output, errors, options, encodingFor(1, options.encoding), encodingFor(2, options.encoding),
               readsMayWait(0)});
}
