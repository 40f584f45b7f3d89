// What the programs that take one item a line, or one an argument, share: where an item came from, and
// the loop that hands each line of standard input on and then ends the run.
#pragma once

#include "line_reader.h"
#include "streams.h"

// Where an item came from, for the message about it: a line of standard input or an argument.
enum class Place { Line, Argument };

// Hands each line of `input` to `take` (see readLines, with `inputMayWait`), through `session.output()`;
// after a failed read, tells `session.readFailed(reason)`. Returns `session.finish()`, the status to exit
// with.
template <class Session, class Take>
int readEachLine(InputSource& input, bool inputMayWait, Session& session, Take take) {
  if (readLines(input, session.output(), inputMayWait, take) == LineReader::Status::ReadFailed)
    session.readFailed(input.failure());
  return session.finish();
}
