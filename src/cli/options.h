// The command line that every program shares: -h/--help, -V/--version, --encoding=auto|utf-8|cp932 (in
// any case, with or without the hyphen) and `--`, with the options and operands each program adds.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "help_texts.h"
#include "language.h"
#include "streams.h"
#include "texts.h"  // Encoding, Text

// The encoding of standard output and standard error: chosen for each stream, or given.
enum class EncodingChoice { Auto, Utf8, Cp932 };

// What a program takes besides the shared options.
struct ProgramSpec {
  std::string_view name;  // as in its messages: "mailcode"
  // The --help text in `language` and `encoding`, from helpTexts: lines of at most 79 columns, a full-width
  // character taking two, ending in a line feed.
  std::string (*usage)(Language language, Encoding encoding);
  bool takesOperands = false;
  bool takesAny = false;        // mailcode-decode's --any
  bool takesNoSuggest = false;  // mailcode-decode's --no-suggest
  bool takesCodes = false;      // mailcode's -c/--codes
  bool takesJson = false;       // mailcode-decode's and mailcode-encode's --json
  // What to type, said on standard error when standard input is a terminal and no operands are given
  // (the program's name before it, how to end the input after it); none when null.
  const Text* inputHint = nullptr;
};

struct ProgramOptions {
  EncodingChoice encoding = EncodingChoice::Auto;
  bool any = false;
  bool noSuggest = false;
  bool codesOnly = false;
  bool json = false;
  std::vector<std::string> operands;
};

// `items` joined by ", " in lines of at most 80 columns, each begun with `indent` and ended with a line
// feed: a list in a help text.
std::string wrappedList(std::span<const std::string> items, std::string_view indent);

// The help lines of --encoding, -h and -V, which every program takes, from `help` in `encoding`;
// `encodes` says which streams --encoding sets (help.bothStreams or help.errorStream).
std::string sharedOptionsHelp(const HelpTexts& help, Encoding encoding, const Text& encodes);

// The names of the questions' fields, in the table's order, for a help text's wrappedList.
std::vector<std::string> questionNames();

// How parseOptions answers: the language of the help and of the mistakes, and the encodings of standard
// output (the help) and standard error (a mistake, or a help or version that could not be written) under
// the encoding chosen so far. Each is asked only when there is something to answer, so that a run that
// goes on asks the system nothing; a null one gives English, or code page 932.
struct Answering {
  Language (*language)() = nullptr;
  Encoding (*outputEncoding)(EncodingChoice) = nullptr;
  Encoding (*errorEncoding)(EncodingChoice) = nullptr;
};

// Reads `arguments` (the program's name left out, UTF-8). Returns -1 when the program is to run with
// `options`; otherwise the exit status, after writing the help or version to `output` (0; 1 with a
// message on `errors` if that write failed) or what is wrong with the command line to `errors` (2), as
// `answering` says.
int parseOptions(const ProgramSpec& program, std::span<const std::string> arguments, ProgramOptions& options,
                 OutputSink& output, OutputSink& errors, const Answering& answering = {});

// parseOptions over main's arguments, taken as UTF-8 (see utf8Arguments), answering in the user's
// language and in the encodings that the standard streams get.
int parseCommandLine(const ProgramSpec& program, int argc, char** argv, ProgramOptions& options, OutputSink& output,
                     OutputSink& errors);
