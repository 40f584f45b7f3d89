// The start every program shares: the standard streams readied and wrapped, the command line read (with
// the help, the version and its mistakes answered there), each stream's encoding chosen; then the
// program's own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "background_sink.h"
#include "block_memory.h"
#include "options.h"
#include "streams.h"
#include "texts.h"  // Encoding

// What a program's work is handed once its command line has been read.
struct ProgramRun {
  InputSource& input;
  OutputSink& output;
  OutputSink& errors;
  const ProgramOptions& options;
  Encoding outputEncoding;  // chosen for standard output under --encoding
  Encoding errorEncoding;   // chosen for standard error
  bool inputMayWait;        // see readsMayWait: false when standard input is a regular file
  std::uint64_t inputBytes;  // what standard input holds to be read, where it is a regular file; else 0
};

// main's whole body: returns the exit status, `work`'s or the command line's.
int runProgram(const ProgramSpec& program, int argc, char** argv, int (*work)(const ProgramRun&));

// The buffer that a run's standard output is made in, of `own`'s size. A batch with at least
// BATCH_INPUT_BYTES to read fills all of it from the start, so it gets memory made in `big` that huge
// pages back where the system has them (block_memory.h): one page fault for the whole buffer instead of
// one for every 4 KiB of it. Anything else writes into `own`, whose pages only count once touched, and a
// short run touches few.
inline constexpr std::uint64_t BATCH_INPUT_BYTES = 64 * 1024;
std::span<char> runOutputBuffer(const ProgramRun& run, std::span<char> own, std::optional<BlockMemory>& big);

// Where a run's standard output goes. When no read can wait (a batch), the program only computes and
// writes: its blocks of `blockSize` bytes are written from a thread of their own, made in `background`,
// where there is a processor for it (see batchOutput), and a pipe is widened to a block, so that each
// goes in a single write without waiting for the reader midway. Otherwise run.output itself.
OutputSink& runOutput(const ProgramRun& run, std::size_t blockSize, std::optional<BackgroundSink>& background);
