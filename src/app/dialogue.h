// The console dialogue: the banner, then pass after pass the questions of one mail, its code and the
// question whether to go on.
#pragma once

#include <cstddef>
#include <span>

#include "options.h"  // ProgramSpec
#include "streams.h"
#include "texts.h"

struct DialogueOptions {
  Encoding outputEncoding = Encoding::Cp932;  // of the texts and codes on `output`
  Encoding errorEncoding = Encoding::Cp932;   // of the messages on `errors`
  // Only the codes on `output`, one a line: no banner, no questions, no question whether to go on. The
  // answers, the messages and the exit status stay as they are.
  bool codesOnly = false;
  // Whether a read of `input` may wait, for a user or for the program that writes a pipe. Only then must
  // the output be handed on before each read; a regular file holds all its answers already, and a
  // batch run from one then writes its output in whole blocks.
  bool inputMayWait = true;
  // Whether a mail's answers may be taken at once when they are plain numbers that fit their fields: the
  // texts from one code to the next (the question whether to go on, the purpose and the questions it
  // brings) then go out in one copy. When the input may wait, only answers already read are taken so,
  // never a read before the texts of those answered are out. The output is the same either way; false
  // asks one question at a time, for comparison.
  bool wholeMails = true;
  // When given, counts the mails taken at once: `afterPurpose` those whose answers after the purpose were
  // (the first mail, and a mail after one that went the general way), `fromGoOn` those taken from the
  // question whether to go on through their code.
  struct WholeMailCounts {
    std::size_t afterPurpose = 0;
    std::size_t fromGoOn = 0;
  };
  WholeMailCounts* wholeMailCounts = nullptr;
  // Buffers for the input and output; an empty span selects a buffer of the default size on the stack
  // (64 KiB for the input, 256 KiB for the output). The input buffer needs at least 3 bytes, the output
  // buffer at least 1. With both given, the dialogue needs only a few hundred bytes of stack.
  std::span<char> inputBuffer{};
  std::span<char> outputBuffer{};
};

// Runs the dialogue to its end and returns the process exit status:
//  0  every answer was taken, and the user answered 0 to the question whether to go on, or the input
//     ended where a new mail would begin (at its first question or at the question whether to go on);
//  1  an answer was rejected, the input ended in the middle of a mail, a read failed, or `output` could
//     not be written.
// A bad answer is reported on `errors` and its question asked again; no answer already given is lost. A
// value its field cannot hold is kept as its low bits, with a warning. Output is handed to `output` in
// large blocks, always before a read that may wait for more input, and before every message.
int runDialogue(InputSource& input, OutputSink& output, OutputSink& errors, const DialogueOptions& options = {});

// mailcode's name, help text and options.
extern const ProgramSpec MailcodeProgram;
