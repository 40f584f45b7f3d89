// mailcode-encode's work over streams: makes mail codes from the values of their fields.
#pragma once

#include <cstddef>
#include <span>

#include "options.h"  // ProgramSpec
#include "streams.h"
#include "texts.h"

struct EncodeOptions {
  Encoding outputEncoding = Encoding::Cp932;  // of the codes on `output`
  Encoding errorEncoding = Encoding::Cp932;   // of the messages on `errors`
  // Each mail's answer as a line of JSON on `output`, in UTF-8 (see madeMailJson and rejectedMailJson),
  // a rejected one's message in it and nothing on `errors` for it.
  bool json = false;
  // Whether a line that names every field once in the order mailcode-decode prints them, one space
  // between the words, is read the quick way. The output is the same either way; false reads every line
  // the general way, for comparison.
  bool quickLines = true;
  // When given, counts the lines read the quick way.
  std::size_t* quickLineCount = nullptr;
  // The buffer for `input`; an empty span selects 16 KiB on the stack. A larger one takes a batch in
  // fewer reads.
  std::span<char> inputBuffer{};
  // The buffer for `output`; an empty span selects 16 KiB on the stack. A batch goes out in fewer
  // writes through a larger one, which main gives as the dialogue's.
  std::span<char> outputBuffer{};
  // Whether a read of standard input may wait for someone, who must first see the results so far; false
  // for a batch (see readsMayWait), whose output then goes out only as its buffer fills.
  bool inputMayWait = true;
};

// Makes one mail of `arguments`, or, when there are none, one mail of each line of `input` (blank lines
// skipped; lines end at LF, CR LF or CR; a UTF-8 byte order mark at the start is skipped). Each
// argument, and each word of a line (words are separated by ASCII white space), is name=value, with the
// names that mailcode-decode prints:
//   purpose dungeon floor rescueText mailId client target searchItem rewardType rewardItem
// A value is decimal digits, no sign, from 0 to the largest number its field holds; a name left out
// is 0. A line whose first character other than white space is '{' is a JSON object instead, whose
// members are read as those words (see jsonObjectWords). A mail whose words are all right gives its
// code on a line, as the dialogue prints a code, in `outputEncoding`; one with a word that is not
// name=value, an unknown or repeated name, or a value out of its field gets a message on `errors` naming
// the argument or line and no code (under options.json, a line of JSON each instead). Returns the exit
// status: 0 when every mail was made, 1 when any was rejected or a read or write failed. Memory stays
// the same whatever the input, but for a JSON line's words.
int runEncode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const EncodeOptions& options = {});

// mailcode-encode's name, help text and options.
extern const ProgramSpec EncodeProgram;
