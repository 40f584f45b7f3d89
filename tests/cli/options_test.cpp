/*
 * Feeds command lines to parseOptions and checks the four things it yields: the returned status,
 * the text on each of two in-memory sinks, and the ProgramOptions it fills in. A status of -1
 * means that the program goes on to run; 0, 1 and 2 are exit statuses for an answered help or
 * version, a failed output and a mistake. The programs are small ProgramSpec values whose usage
 * functions return short fixed texts, so the expectations do not depend on the real help. How the
 * caller answers, in which language and in which encoding per stream, goes in through Answering,
 * which lets the tests imitate terminals and pipes without having any.
 */
#include "options.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "iconv_helper.h"
#include "io/memory_streams.h"

namespace {

// One command line and its outcome, for the test that runs each row against every program. Tests
// below declare a local Case of their own, which hides this one.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  int status;       // -1: the program runs
  std::string out;  // what standard output starts with
  // Compared whole, unlike out, so an empty string means that nothing may be written to standard
  // error.
  std::string err;
};

// Every program's command line: help and version, the encodings, --, and each kind of mistake.
TEST(Options, EachProgramsCommandLine) {
  // The specs differ in the options they take, and a flag that is not named keeps its default. The
  // expectations below read the same flags, so a changed flag here moves the expected results with
  // it.
  const ProgramSpec programs[] = {{.name = "mailcode",
                                   .usage = [](Language, Encoding) { return std::string("Usage: mailcode\n"); },
                                   .takesCodes = true},
                                  {.name = "mailcode-decode",
                                   .usage = [](Language, Encoding) { return std::string("Usage: mailcode-decode\n"); },
                                   .takesOperands = true,
                                   .takesAny = true,
                                   .takesNoSuggest = true,
                                   .takesJson = true},
                                  {.name = "mailcode-encode",
                                   .usage = [](Language, Encoding) { return std::string("Usage: mailcode-encode\n"); },
                                   .takesOperands = true,
                                   .takesJson = true}};
  for (const ProgramSpec& p : programs) {
    const std::string name(p.name);
    // The second line of every mistake's message; the rows with status 2 all end in it.
    const std::string tryHelp = "Try '" + name + " --help'.\n";
    // Built anew for each program because the outcome depends on its flags. For example `--any=1`
    // is a known option with a value too many for mailcode-decode ("takes no value"), but for
    // mailcode the whole word is unknown and is quoted with its value, '--any=1'.
    const std::vector<Case> cases = {
        {"no arguments", {}, -1, "", ""},
        {"help", {"--help"}, 0, "Usage: " + name + "\n", ""},
        {"short help", {"-h"}, 0, "Usage: " + name + "\n", ""},
        {"version", {"--version"}, 0, name + " 1.0.0\n", ""},
        {"short version", {"-V"}, 0, name + " 1.0.0\n", ""},
        {"encoding", {"--encoding=utf-8"}, -1, "", ""},
        {"encoding as the next word", {"--encoding", "cp932"}, -1, "", ""},
        {"unknown option", {"--bogus"}, 2, "", name + ": unknown option '--bogus'\n" + tryHelp},
        {"bad encoding",
         {"--encoding=latin1"},
         2,
         "",
         name + ": invalid value 'latin1' for '--encoding': use auto, utf-8 or cp932\n" + tryHelp},
        {"missing encoding",
         {"--encoding"},
         2,
         "",
         name + ": option '--encoding' needs a value: auto, utf-8 or cp932\n" + tryHelp},
        {"an option shown safely", {"--\x1b[2J"}, 2, "", name + ": unknown option '--\\x1B[2J'\n" + tryHelp},
        {"--any", {"--any"}, p.takesAny ? -1 : 2, "", p.takesAny ? "" : name + ": unknown option '--any'\n" + tryHelp},
        {"--no-suggest",
         {"--no-suggest"},
         p.takesNoSuggest ? -1 : 2,
         "",
         p.takesNoSuggest ? "" : name + ": unknown option '--no-suggest'\n" + tryHelp},
        {"--no-suggest with a value",
         {"--no-suggest=1"},
         2,
         "",
         name +
             (p.takesNoSuggest ? ": option '--no-suggest' takes no value\n" : ": unknown option '--no-suggest=1'\n") +
             tryHelp},
        {"an operand after --",
         {"--", "--help"},
         p.takesOperands ? -1 : 2,
         "",
         p.takesOperands ? "" : name + ": unexpected argument '--help'\n" + tryHelp},
        {"a lone - is an operand",
         {"-"},
         p.takesOperands ? -1 : 2,
         "",
         p.takesOperands ? "" : name + ": unexpected argument '-'\n" + tryHelp},
        {"help with an operand",
         {"--help", "x"},
         p.takesOperands ? 0 : 2,
         p.takesOperands ? "Usage: " + name : "",
         p.takesOperands ? "" : name + ": unexpected argument 'x'\n" + tryHelp},
        {"help with a value", {"--help=x"}, 2, "", name + ": option '--help' takes no value\n" + tryHelp},
        {"version with a value", {"--version="}, 2, "", name + ": option '--version' takes no value\n" + tryHelp},
        {"--any with a value",
         {"--any=1"},
         2,
         "",
         name + (p.takesAny ? ": option '--any' takes no value\n" : ": unknown option '--any=1'\n") + tryHelp},
        {"--codes",
         {"--codes"},
         p.takesCodes ? -1 : 2,
         "",
         p.takesCodes ? "" : name + ": unknown option '--codes'\n" + tryHelp},
        {"-c", {"-c"}, p.takesCodes ? -1 : 2, "", p.takesCodes ? "" : name + ": unknown option '-c'\n" + tryHelp},
        {"--codes with a value",
         {"--codes=yes"},
         2,
         "",
         name + (p.takesCodes ? ": option '--codes' takes no value\n" : ": unknown option '--codes=yes'\n") + tryHelp},
        {"--json",
         {"--json"},
         p.takesJson ? -1 : 2,
         "",
         p.takesJson ? "" : name + ": unknown option '--json'\n" + tryHelp},
        {"--json with a value",
         {"--json=1"},
         2,
         "",
         name + (p.takesJson ? ": option '--json' takes no value\n" : ": unknown option '--json=1'\n") + tryHelp},
    };
    for (const Case& c : cases) {
      // New sinks and options for each row, so that neither text nor a set flag carries over from
      // the row before.
      StringSink out, err;
      ProgramOptions options;
      EXPECT_EQ(parseOptions(p, c.arguments, options, out, err), c.status) << name << ": " << c.name;
      // Only the start is compared: the row "help with an operand" expects "Usage:
      // mailcode-decode" without the newline that the usage text ends in. Output shorter than
      // expected still fails, since substr then returns just what there is.
      EXPECT_EQ(out.text.substr(0, c.out.size()), c.out) << name << ": " << c.name;
      // An empty prefix matches every text, so the comparison above proves nothing for these rows;
      // silence has to be checked on its own.
      if (c.out.empty()) {
        EXPECT_EQ(out.text, "") << name << ": " << c.name;
      }
      EXPECT_EQ(err.text, c.err) << name << ": " << c.name;
    }
  }
}

// The names of the encodings in the spellings people use; anything else is refused.
TEST(Options, EncodingNamesInAnyCase) {
  struct Case {
    const char* value;
    bool valid;
    // Not compared for a refused value; there it only helps to pick the starting value of
    // options.encoding.
    EncodingChoice choice;
  };
  // Letter case is free and the hyphen may be left out, but only in its own place: `Cp-932`
  // passes, while `u-tf8`, an underscore, a trailing space or one character more is refused.
  const Case cases[] = {
      {"auto", true, EncodingChoice::Auto},
      {"AUTO", true, EncodingChoice::Auto},
      {"utf-8", true, EncodingChoice::Utf8},
      {"UTF-8", true, EncodingChoice::Utf8},
      {"Utf-8", true, EncodingChoice::Utf8},
      {"utf8", true, EncodingChoice::Utf8},
      {"UTF8", true, EncodingChoice::Utf8},
      {"cp932", true, EncodingChoice::Cp932},
      {"CP932", true, EncodingChoice::Cp932},
      {"Cp-932", true, EncodingChoice::Cp932},
      {"utf_8", false, {}},
      {"u-tf8", false, {}},
      {"utf-8 ", false, {}},
      {"", false, {}},
      {"cp9320", false, {}},
      {"autoo", false, {}},
  };
  const ProgramSpec program{"mailcode", [](Language, Encoding) { return std::string(); }};
  for (const Case& c : cases) {
    StringSink out, err;
    ProgramOptions options;
    // Set to something else first, so that the choice shows.
    options.encoding = c.choice == EncodingChoice::Auto ? EncodingChoice::Utf8 : EncodingChoice::Auto;
    const int status =
        parseOptions(program, std::vector<std::string>{std::string("--encoding=") + c.value}, options, out, err);
    if (c.valid) {
      EXPECT_EQ(status, -1) << c.value << ": " << err.text;
      EXPECT_EQ(options.encoding, c.choice) << c.value;
    } else {
      // The empty value belongs here too: `--encoding=` has a value, though an empty one, so the
      // message is "invalid value ''" and not the "needs a value" of a bare `--encoding`.
      EXPECT_EQ(status, 2) << c.value;
      EXPECT_EQ(err.text, "mailcode: invalid value '" + std::string(c.value) +
                              "' for '--encoding': use auto, utf-8 or cp932\nTry 'mailcode --help'.\n")
          << c.value;
    }
  }
}

// A help or version that cannot be written: status 1 and the message every failed output gets, in the
// encoding chosen for standard error.
TEST(Options, HelpOrVersionThatCannotBeWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;  // in UTF-8; the code page 932 one is its conversion
  };
  // The expected text is Japanese although no language is passed in, so this message does not
  // follow the language as the help does.
  const Case cases[] = {
      {"help", {"--help"}, "mailcode: 出力を書き込めませんでした: No space left on device\n"},
      {"version", {"-V"}, "mailcode: 出力を書き込めませんでした: No space left on device\n"},
      {"help in UTF-8", {"-h", "--encoding=utf-8"}, "mailcode: 出力を書き込めませんでした: No space left on device\n"},
  };
  const ProgramSpec program{"mailcode", [](Language, Encoding) { return std::string("Usage: mailcode\n"); }};
  // Standard error as a terminal would have it: UTF-8 when asked for, else code page 932.
  const auto errorEncoding = [](EncodingChoice c) {
    return c == EncodingChoice::Utf8 ? Encoding::Utf8 : Encoding::Cp932;
  };
  for (const Case& c : cases) {
    // With room for 0 bytes the first write to standard output fails, while standard error can
    // still take the message.
    StringSink out(0), err;
    ProgramOptions options;
    EXPECT_EQ(parseOptions(program, c.arguments, options, out, err, {.errorEncoding = errorEncoding}), 1) << c.name;
    // Read after the parse, from what the parser stored. In the last row `-h` stands before
    // `--encoding=utf-8`.
    const bool utf8 = options.encoding == EncodingChoice::Utf8;
    EXPECT_EQ(err.text, utf8 ? c.err : toCp932(c.err)) << c.name;
  }
}

// The help and the mistakes in the user's language, the help in standard output's encoding and a mistake
// in standard error's, each under the --encoding given before it.
TEST(Options, AnswersInTheUsersLanguageAndEncodings) {
  // The usage text spells out the language and encoding it was called with, so standard output
  // shows what parseOptions passed on.
  const ProgramSpec program{.name = "mailcode", .usage = [](Language language, Encoding encoding) {
                              return std::string(language == Language::Japanese ? "ja" : "en") +
                                     (encoding == Encoding::Utf8 ? " utf-8\n" : " cp932\n");
                            }};
  // Standard output a terminal, standard error a pipe.
  const auto output = [](EncodingChoice c) { return c == EncodingChoice::Cp932 ? Encoding::Cp932 : Encoding::Utf8; };
  // Differs from `output` for Auto alone: standard output then gets UTF-8 and standard error code
  // page 932. A mix-up of the two streams therefore shows in every row without `--encoding`.
  const auto errors = [](EncodingChoice c) { return c == EncodingChoice::Utf8 ? Encoding::Utf8 : Encoding::Cp932; };
  const Answering japanese{
      .language = [] { return Language::Japanese; }, .outputEncoding = output, .errorEncoding = errors};
  const Answering english{
      .language = [] { return Language::English; }, .outputEncoding = output, .errorEncoding = errors};
  struct Case {
    std::vector<std::string> arguments;
    // A reference, so japanese and english must outlive the table; the `{}` row binds to a
    // temporary that lives as long as the array. That row shows the defaults: English in code page
    // 932.
    const Answering& answering;
    int status;
    std::string out;
    std::string err;  // UTF-8, converted where standard error is code page 932
    bool errInUtf8;
  };
  const std::string tryJa = "使い方は 'mailcode --help' で表示されます。\n";
  // The two rows with `--bogus` and `--encoding=utf8` differ only in order. A mistake is reported
  // as soon as it is met, so an encoding given after it has no effect and the message stays in
  // code page 932.
  const Case cases[] = {
      {{"--help"}, japanese, 0, "ja utf-8\n", "", false},
      {{"--encoding=cp932", "-h"}, japanese, 0, "ja cp932\n", "", false},
      {{"-h"}, english, 0, "en utf-8\n", "", false},
      {{"-h"}, {}, 0, "en cp932\n", "", false},
      {{"--bogus"}, japanese, 2, "", "mailcode: 知らないオプションです:「--bogus」\n" + tryJa, false},
      {{"--encoding=utf8", "--bogus"}, japanese, 2, "", "mailcode: 知らないオプションです:「--bogus」\n" + tryJa, true},
      {{"--bogus", "--encoding=utf8"},
       japanese,
       2,
       "",
       "mailcode: 知らないオプションです:「--bogus」\n" + tryJa,
       false},
      {{"--\x1b[2J"}, japanese, 2, "", "mailcode: 知らないオプションです:「--\\x1B[2J」\n" + tryJa, false},
      {{"--help=x"}, japanese, 2, "", "mailcode: オプション --help は値を取りません\n" + tryJa, false},
      {{"x"}, japanese, 2, "", "mailcode: 余分な引数です:「x」\n" + tryJa, false},
      {{"--encoding=latin1"},
       japanese,
       2,
       "",
       "mailcode: --encoding の値が違います:「latin1」(auto、utf-8、cp932 のどれかです)\n" + tryJa,
       false},
      {{"--encoding"},
       japanese,
       2,
       "",
       "mailcode: オプション --encoding には値が要ります(auto、utf-8、cp932 のどれか)\n" + tryJa,
       false},
      {{"--bogus"}, english, 2, "", "mailcode: unknown option '--bogus'\nTry 'mailcode --help'.\n", false},
  };
  for (const Case& c : cases) {
    StringSink out, err;
    ProgramOptions options;
    // front() needs at least one argument, which every row has.
    const std::string name = c.arguments.front();
    EXPECT_EQ(parseOptions(program, c.arguments, options, out, err, c.answering), c.status) << name;
    EXPECT_EQ(out.text, c.out) << name;
    EXPECT_EQ(err.text, c.errInUtf8 ? c.err : toCp932(c.err)) << name;
  }
}

// Options and operands may be mixed until `--`; after it each word is an operand, even one that
// looks like an option, and the `--` itself is dropped.
TEST(Options, WhatTheProgramRunsWith) {
  const ProgramSpec decoder{.name = "mailcode-decode",
                            .usage = [](Language, Encoding) { return std::string(); },
                            .takesOperands = true,
                            .takesAny = true,
                            .takesNoSuggest = true,
                            .takesJson = true};
  StringSink out, err;
  ProgramOptions options;
  // `--any` sets its flag, `A` is kept without ending the options, `--encoding` takes the next
  // word as its value, and after `--` the `-V` is an operand, not a request for the version.
  // ASSERT stops the test here if the parse fails, as the checks below would then mean little.
  ASSERT_EQ(parseOptions(decoder, std::vector<std::string>{"--any", "A", "--encoding", "utf-8", "--", "-V", "B"},
                         options, out, err),
            -1);
  EXPECT_TRUE(options.any);
  EXPECT_FALSE(options.noSuggest);
  EXPECT_FALSE(options.json);
  EXPECT_EQ(options.encoding, EncodingChoice::Utf8);
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(options.operands, (std::vector<std::string>{"A", "-V", "B"}));

  // A separate object, since the one above already holds a set flag and three operands.
  ProgramOptions quiet;
  ASSERT_EQ(parseOptions(decoder, std::vector<std::string>{"A", "--no-suggest", "--", "--no-suggest"}, quiet, out, err),
            -1);
  EXPECT_TRUE(quiet.noSuggest);
  EXPECT_FALSE(quiet.any);
  // The same word appears on both sides of `--`: the first sets the flag, the second is kept as an
  // operand.
  EXPECT_EQ(quiet.operands, (std::vector<std::string>{"A", "--no-suggest"}));

  ProgramOptions json;
  ASSERT_EQ(parseOptions(decoder, std::vector<std::string>{"A", "--json", "--", "--json"}, json, out, err), -1);
  EXPECT_TRUE(json.json);
  EXPECT_EQ(json.operands, (std::vector<std::string>{"A", "--json"}));
}

}  // namespace
