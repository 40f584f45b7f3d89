// mailcode-decode's work over streams: reads mail codes and prints the fields of each valid one.
#pragma once

#include <cstddef>
#include <span>

#include "code_reader.h"
#include "line_reader.h"
#include "options.h"  // ProgramSpec
#include "streams.h"
#include "texts.h"

struct DecodeOptions {
  Encoding errorEncoding = Encoding::Cp932;  // of the messages on `errors`
  CodeRule rule = CodeRule::Written;         // CodeRule::Any also reads codes that no encoder writes
  bool suggest = true;                       // follow each rejected code with the valid codes near it
  // Each code's answer as a line of JSON on `output` (see decodeJsonLine), rejected ones too, with
  // nothing on `errors` for them.
  bool json = false;
  // Whether a line or argument that is exactly a code as printed (19 characters in code page 932 or in
  // UTF-8, the groups apart by single ideographic spaces) is read the quick way. The output is the same
  // either way; false reads every code the general way, for comparison.
  bool quickCodes = true;
  // When given, counts the codes read the quick way.
  std::size_t* quickCodeCount = nullptr;
  // The buffer for `output`; an empty span selects 16 KiB on the stack. A batch goes out in fewer
  // writes through a larger one, which main gives as the dialogue's.
  std::span<char> outputBuffer{};
  // Whether a read of standard input may wait for someone, who must first see the results so far; false
  // for a batch (see readsMayWait), whose output then goes out only as its buffer fills.
  bool inputMayWait = true;
};

// The longest line of standard input that is read as a code; a longer line is reported, not read.
// A printed code is 57 bytes in UTF-8, so this leaves room for any spacing a person might add.
inline constexpr std::size_t DECODE_LINE_BYTES = LineReader::LINE_BYTES;

// Decodes each of `arguments` as one code, or, when there are none, each line of `input` (blank lines
// skipped); one that is no code as a whole but holds one among other words (see findCodeWords) is read
// as that code. Each valid code gives one line on `output`:
//   purpose=0 dungeon=5 floor=3 rescueText=10 mailId=1234 client=25 target=25 searchItem=48 rewardType=2 rewardItem=100
// and each invalid one a message on `errors` naming its line or argument number, the reason and the input
// shown safely (see SafeText), then, unless `options.suggest` is off, a line for each valid code one slip
// away (see suggestCodes), which is never taken as the answer; under `options.json`, each code gives a
// line of JSON on `output` instead, valid or not. Returns the exit status: 0 when every code was valid,
// 1 when any was not, a read failed or `output` could not be written. Memory stays the same whatever the
// input.
int runDecode(std::span<const char* const> arguments, InputSource& input, OutputSink& output, OutputSink& errors,
              const DecodeOptions& options = {});

// mailcode-decode's name, help text and options.
extern const ProgramSpec DecodeProgram;
