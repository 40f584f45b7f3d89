#include "options.h"

#include "platform.h"
#include "safe_text.h"
#include "version.h"

namespace {

void write(OutputSink& sink, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (std::string_view part : parts) line += part;
  sink.write(line.data(), line.size());
}

// An argument as it may be shown on a terminal: printable ASCII as it is, everything else escaped.
std::string shown(std::string_view argument) { return std::string(SafeText::ascii(argument).view()); }

int usageError(const ProgramSpec& program, OutputSink& errors, std::string_view what) {
  write(errors, {program.name, ": ", what, "\nTry '", program.name, " --help'.\n"});
  return 2;
}

bool setEncoding(std::string_view value, EncodingChoice& encoding) {
  if (value == "auto") encoding = EncodingChoice::Auto;
  else if (value == "utf-8" || value == "UTF-8" || value == "utf8") encoding = EncodingChoice::Utf8;
  else if (value == "cp932" || value == "CP932") encoding = EncodingChoice::Cp932;
  else return false;
  return true;
}

}  // namespace

std::string wrappedList(std::span<const std::string> items, std::string_view indent) {
  constexpr std::size_t COLUMNS = 80;
  std::string text;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    if (text.size() > lineStart && text.size() - lineStart + 1 + item.size() > COLUMNS) {
      text += '\n';
      lineStart = text.size();
    }
    text += text.size() == lineStart ? std::string(indent) : std::string(" ");
    text += item;
  }
  return text + "\n";
}

int parseOptions(const ProgramSpec& program, std::span<const std::string> arguments, ProgramOptions& options,
                 OutputSink& output, OutputSink& errors) {
  bool help = false, version = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    if (a == "--") {
      for (++i; i < arguments.size(); ++i) options.operands.push_back(arguments[i]);
      break;
    }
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
    } else if (a == "--encoding" || a.starts_with("--encoding=")) {
      std::string_view value;
      if (a.size() > 10) {
        value = a.substr(11);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return usageError(program, errors, "option '--encoding' needs a value: auto, utf-8 or cp932");
      }
      if (!setEncoding(value, options.encoding))
        return usageError(program, errors,
                          "invalid value '" + shown(value) + "' for '--encoding': use auto, utf-8 or cp932");
    } else {
      return usageError(program, errors, "unknown option '" + shown(a) + "'");
    }
  }
  if (!program.takesOperands && !options.operands.empty())
    return usageError(program, errors, "unexpected argument '" + shown(options.operands.front()) + "'");
  if (help) {
    const std::string usage = program.usage();
    output.write(usage.data(), usage.size());
    return 0;
  }
  if (version) {
    write(output, {program.name, " ", MAILCODE_VERSION, "\n"});
    return 0;
  }
  return -1;
}

int parseCommandLine(const ProgramSpec& program, int argc, char** argv, ProgramOptions& options, OutputSink& output,
                     OutputSink& errors) {
  const std::vector<std::string> words = utf8Arguments(argc, argv);
  const std::span<const std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());
  return parseOptions(program, arguments, options, output, errors);
}
