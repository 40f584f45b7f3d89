// The start every program shares: the standard streams readied and wrapped, the command line read (with
// the help, the version and its mistakes answered there), each stream's encoding chosen; then the
// program's own work.
#pragma once

#include <cstddef>

#include "fd_streams.h"
#include "options.h"
#include "streams.h"
#include "texts.h"  // Encoding

// What a program's work is handed once its command line has been read.
struct ProgramRun {
  InputSource& input;
  // Standard output, ready for the program's blocks of OUTPUT_BLOCK_BYTES: a pipe is widened to a block,
  // so that each goes in a single write without waiting for the reader midway, and in a batch (no read
  // can wait) the blocks are written from a thread of their own where a processor is free for it (see
  // batchOutput).
  OutputSink& output;
  OutputSink& errors;
  const ProgramOptions& options;
  Encoding outputEncoding;  // chosen for standard output under --encoding
  Encoding errorEncoding;   // chosen for standard error
  bool inputMayWait;        // see readsMayWait: false when standard input is a regular file
};

// main's whole body: returns the exit status, `work`'s or the command line's.
int runProgram(const ProgramSpec& program, int argc, char** argv, int (*work)(const ProgramRun&));

// The size of a program's output buffer, and so of a batch's blocks. A quarter of a megabyte writes as
// fast as a megabyte, and a run touches and frees a quarter of the pages for its buffers (up to three
// where a thread writes the blocks). A block is a whole number of pages, so that no write ends inside
// one, and large enough for the file's blocks to be reserved before it is written.
inline constexpr std::size_t OUTPUT_BLOCK_BYTES = 256 * 1024;
static_assert(OUTPUT_BLOCK_BYTES % 4096 == 0 && OUTPUT_BLOCK_BYTES >= FdSink::RESERVED_WRITE_BYTES);
