/*
 * Turns a command line into ProgramOptions, or answers it at once and hands back an exit status.
 * parseCommandLine gets the arguments in UTF-8 and passes them to parseOptions together with the
 * functions that choose language and encodings. parseOptions walks the whole list before it writes
 * a help or a version, while a mistake ends the walk on the spot through usageError. wrappedList,
 * sharedOptionsHelp and questionNames build pieces of the help texts.
 */
#include "options.h"

#include "language.h"  // userLanguage
#include "messages.h"  // writeFailureLine
#include "platform.h"
#include "questions.h"
#include "safe_text.h"
#include "terminal.h"  // encodingFor
#include "version.h"

namespace {

// Joins the parts first, so that the sink gets the message in one call. The outcome of the write
// is not passed on: usageError returns 2 either way.
void write(OutputSink& sink, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (std::string_view part : parts) line += part;
  sink.write(line.data(), line.size());
}

// An argument as it may be shown on a terminal: printable ASCII as it is, everything else escaped.
std::string shown(std::string_view argument) { return std::string(SafeText::ascii(argument).view()); }

// What the command line's answers are written in, once there is one to write.
struct AnswerForm {
  const HelpTexts& help;
  Encoding encoding;
};

// Called only where a mistake is being reported, with the choice read so far: `--encoding=utf8
// --bad` asks under Utf8, `--bad --encoding=utf8` still under Auto, because the walk stops at
// `--bad`.
AnswerForm errorForm(const Answering& answering, EncodingChoice choice) {
  return {helpTexts(answering.language != nullptr ? answering.language() : Language::English),
          answering.errorEncoding != nullptr ? answering.errorEncoding(choice) : Encoding::Cp932};
}

// One of the help's texts, picked out of whichever language's HelpTexts.
using HelpText = Text HelpTexts::*;

// The mistake `what` of the help's texts, with `argument` for its %1, and the line that points to --help.
int usageError(const ProgramSpec& program, OutputSink& errors, const AnswerForm& form, HelpText what,
               std::string_view argument = {}) {
  write(errors, {program.name, ": ", filled((form.help.*what).in(form.encoding), {argument}), "\n",
                 filled(form.help.tryHelp.in(form.encoding), {program.name})});
  return 2;
}

// An encoding's name as people write it: in any case, with or without its hyphen (UTF-8, utf8, CP932).
bool setEncoding(std::string_view value, EncodingChoice& encoding) {
  struct Name {
    std::string_view name;
    EncodingChoice choice;
  };
  // Only letter case is folded before the lookup, so the entries must be in lower case, and each
  // spelling, with the hyphen or without, needs its own.
  static constexpr Name NAMES[] = {
      {"auto", EncodingChoice::Auto},   {"utf-8", EncodingChoice::Utf8},   {"utf8", EncodingChoice::Utf8},
      {"cp932", EncodingChoice::Cp932}, {"cp-932", EncodingChoice::Cp932},
  };
  std::string lower(value);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Name& n : NAMES) {
    if (lower == n.name) {
      encoding = n.choice;
      return true;
    }
  }
  return false;
}

// Whether `name` is one of the program's options that take no value.
bool isFlag(const ProgramSpec& program, std::string_view name) {
  // Has to name the same long flags as parseOptions's branches: one listed only there would have
  // `--flag=x` reported as unknown rather than as taking no value.
  return name == "--help" || name == "--version" || (name == "--any" && program.takesAny) ||
         (name == "--no-suggest" && program.takesNoSuggest) || (name == "--codes" && program.takesCodes) ||
         (name == "--json" && program.takesJson);
}

// Writes the help or the version; a failed write gets the message every other failed output gets.
int writeAnswer(const ProgramSpec& program, std::string_view answer, OutputSink& output, OutputSink& errors,
                Encoding errorEncoding) {
  if (output.write(answer.data(), answer.size()) && output.sync()) return 0;
  writeFailureLine(errors, program.name, errorEncoding, texts::writeFailed, output.failure());
  return 1;
}

}  // namespace

std::string wrappedList(std::span<const std::string> items, std::string_view indent) {
  constexpr std::size_t COLUMNS = 80;
  std::string text;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    // The 1 is the space before the item, whose comma is already counted: at 70 columns an item of
    // 9 ends at exactly 80 and stays, one of 10 would reach 81 and moves to the next line. A
    // line's first item is put there whatever its length. Sizes are in bytes, which match columns
    // for ASCII.
    if (text.size() > lineStart && text.size() - lineStart + 1 + item.size() > COLUMNS) {
      text += '\n';
      lineStart = text.size();
    }
    text += text.size() == lineStart ? std::string(indent) : std::string(" ");
    text += item;
  }
  return text + "\n";
}

std::string sharedOptionsHelp(const HelpTexts& help, Encoding encoding, const Text& encodes) {
  return filled(help.sharedOptions.in(encoding), {encodes.in(encoding)});
}

std::vector<std::string> questionNames() {
  std::vector<std::string> names;
  for (const Question& q : Questions) names.emplace_back(q.name);
  return names;
}

int parseOptions(const ProgramSpec& program, std::span<const std::string> arguments, ProgramOptions& options,
                 OutputSink& output, OutputSink& errors, const Answering& answering) {
  // Only noted during the walk: a later --encoding still applies to the help, and a later mistake
  // still wins over it with status 2.
  bool help = false, version = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    if (a == "--") {
      // Everything after `--` is an operand, even `--help` or a second `--`.
      for (++i; i < arguments.size(); ++i) options.operands.push_back(arguments[i]);
      break;
    }
    // A lone `-` and an empty argument are operands, not options.
    if (a.size() < 2 || a[0] != '-') {
      options.operands.push_back(arguments[i]);
      continue;
    }
    if (a == "-h" || a == "--help") {
      help = true;
    } else if (a == "-V" || a == "--version") {
      version = true;
    } else if (a == "--any" && program.takesAny) {
      options.any = true;
    } else if (a == "--no-suggest" && program.takesNoSuggest) {
      options.noSuggest = true;
    } else if ((a == "-c" || a == "--codes") && program.takesCodes) {
      options.codesOnly = true;
    } else if (a == "--json" && program.takesJson) {
      options.json = true;
    } else if (a == "--encoding" || a.starts_with("--encoding=")) {
      std::string_view value;
      // `--encoding` has 10 characters, so a longer argument has its `=` at index 10 and the value
      // from 11: `--encoding=utf8` gives `utf8`, and `--encoding=` an empty value, which
      // setEncoding refuses.
      if (a.size() > 10) {
        value = a.substr(11);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like: in `--encoding --help`, `--help` is
        // refused as an encoding.
        value = arguments[++i];
      } else {
        return usageError(program, errors, errorForm(answering, options.encoding), &HelpTexts::encodingNeedsValue);
      }
      if (!setEncoding(value, options.encoding))
        return usageError(program, errors, errorForm(answering, options.encoding), &HelpTexts::invalidEncoding,
                          shown(value));
    } else if (const std::size_t equals = a.find('='); equals != a.npos && isFlag(program, a.substr(0, equals))) {
      return usageError(program, errors, errorForm(answering, options.encoding), &HelpTexts::takesNoValue,
                        a.substr(0, equals));
    } else {
      // Flags that this program does not take end here too, as do joined short ones such as `-hV`.
      return usageError(program, errors, errorForm(answering, options.encoding), &HelpTexts::unknownOption, shown(a));
    }
  }
  // Checked before the help or version is answered, so `--help x` is a mistake for a program
  // without operands.
  if (!program.takesOperands && !options.operands.empty())
    return usageError(program, errors, errorForm(answering, options.encoding), &HelpTexts::unexpectedArgument,
                      shown(options.operands.front()));
  if (!help && !version) return -1;
  // Only an answer that fails to go out needs the encoding of standard error.
  const Encoding messages =
      answering.errorEncoding != nullptr ? answering.errorEncoding(options.encoding) : Encoding::Cp932;
  if (help) {
    const Language language = answering.language != nullptr ? answering.language() : Language::English;
    const Encoding encoding =
        answering.outputEncoding != nullptr ? answering.outputEncoding(options.encoding) : Encoding::Cp932;
    return writeAnswer(program, program.usage(language, encoding), output, errors, messages);
  }
  const std::string line = std::string(program.name) + " " + std::string(MAILCODE_VERSION) + "\n";
  return writeAnswer(program, line, output, errors, messages);
}

int parseCommandLine(const ProgramSpec& program, int argc, char** argv, ProgramOptions& options, OutputSink& output,
                     OutputSink& errors) {
  const std::vector<std::string> words = utf8Arguments(argc, argv);
  // An empty list (argc of 0) has no program name to skip, and stepping past its end would be
  // undefined.
  const std::span<const std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());
  return parseOptions(program, arguments, options, output, errors,
                      {.language = userLanguage,
                       .outputEncoding = [](EncodingChoice choice) { return encodingFor(1, choice); },
                       .errorEncoding = [](EncodingChoice choice) { return encodingFor(2, choice); }});
}
