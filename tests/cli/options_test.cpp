#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/memory_streams.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  int status;         // -1: the program runs
  std::string out;    // what standard output starts with
  std::string err;
};

// Every program's command line: help and version, the encodings, --, and each kind of mistake.
TEST(Options, EachProgramsCommandLine) {
  const ProgramSpec programs[] = {{"mailcode", [] { return std::string("Usage: mailcode\n"); }},
                                  {"mailcode-decode", [] { return std::string("Usage: mailcode-decode\n"); }, true, true,
                                   true},
                                  {"mailcode-encode", [] { return std::string("Usage: mailcode-encode\n"); }, true}};
  for (const ProgramSpec& p : programs) {
    const std::string name(p.name);
    const std::string tryHelp = "Try '" + name + " --help'.\n";
    const std::vector<Case> cases = {
        {"no arguments", {}, -1, "", ""},
        {"help", {"--help"}, 0, "Usage: " + name + "\n", ""},
        {"short help", {"-h"}, 0, "Usage: " + name + "\n", ""},
        {"version", {"--version"}, 0, name + " 1.0.0\n", ""},
        {"short version", {"-V"}, 0, name + " 1.0.0\n", ""},
        {"encoding", {"--encoding=utf-8"}, -1, "", ""},
        {"encoding as the next word", {"--encoding", "cp932"}, -1, "", ""},
        {"unknown option", {"--bogus"}, 2, "", name + ": unknown option '--bogus'\n" + tryHelp},
        {"bad encoding", {"--encoding=latin1"}, 2, "",
         name + ": invalid value 'latin1' for '--encoding': use auto, utf-8 or cp932\n" + tryHelp},
        {"missing encoding", {"--encoding"}, 2, "",
         name + ": option '--encoding' needs a value: auto, utf-8 or cp932\n" + tryHelp},
        {"an option shown safely", {"--\x1b[2J"}, 2, "", name + ": unknown option '--\\x1B[2J'\n" + tryHelp},
        {"--any", {"--any"}, p.takesAny ? -1 : 2, "",
         p.takesAny ? "" : name + ": unknown option '--any'\n" + tryHelp},
        {"--no-suggest", {"--no-suggest"}, p.takesNoSuggest ? -1 : 2, "",
         p.takesNoSuggest ? "" : name + ": unknown option '--no-suggest'\n" + tryHelp},
        {"--no-suggest with a value", {"--no-suggest=1"}, 2, "", name + ": unknown option '--no-suggest=1'\n" + tryHelp},
        {"an operand after --", {"--", "--help"}, p.takesOperands ? -1 : 2, "",
         p.takesOperands ? "" : name + ": unexpected argument '--help'\n" + tryHelp},
    };
    for (const Case& c : cases) {
      StringSink out, err;
      ProgramOptions options;
      EXPECT_EQ(parseOptions(p, c.arguments, options, out, err), c.status) << name << ": " << c.name;
      EXPECT_EQ(out.text.substr(0, c.out.size()), c.out) << name << ": " << c.name;
      if (c.out.empty()) {
        EXPECT_EQ(out.text, "") << name << ": " << c.name;
      }
      EXPECT_EQ(err.text, c.err) << name << ": " << c.name;
    }
  }
}

TEST(Options, WhatTheProgramRunsWith) {
  const ProgramSpec decoder{"mailcode-decode", [] { return std::string(); }, true, true, true};
  StringSink out, err;
  ProgramOptions options;
  ASSERT_EQ(parseOptions(decoder, std::vector<std::string>{"--any", "A", "--encoding", "utf-8", "--", "-V", "B"},
                         options, out, err),
            -1);
  EXPECT_TRUE(options.any);
  EXPECT_FALSE(options.noSuggest);
  EXPECT_EQ(options.encoding, EncodingChoice::Utf8);
  EXPECT_EQ(options.operands, (std::vector<std::string>{"A", "-V", "B"}));

  ProgramOptions quiet;
  ASSERT_EQ(parseOptions(decoder, std::vector<std::string>{"A", "--no-suggest", "--", "--no-suggest"}, quiet, out, err),
            -1);
  EXPECT_TRUE(quiet.noSuggest);
  EXPECT_FALSE(quiet.any);
  EXPECT_EQ(quiet.operands, (std::vector<std::string>{"A", "--no-suggest"}));
}

}  // namespace
