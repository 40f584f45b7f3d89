// What every program's --help text must be, in each language: lines that fit an 80-column terminal (a
// full-width character taking two columns), the `--` that ends the options, every question's name in the
// table's order, and the same options in both languages, those that the program takes; in code page 932
// the same text as in UTF-8.
#pragma once

#include <gtest/gtest.h>
#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "iconv_helper.h"
#include "options.h"
#include "questions.h"

// The columns that `line` (UTF-8) takes on a terminal: the help's only characters beyond ASCII are
// full-width ones.
inline std::size_t helpColumns(const std::string& line) {
  std::size_t columns = 0;
  for (unsigned char c : line) {
    if (c < 0x80)
      columns += 1;
    else if (c >= 0xC0)
      columns += 2;  // a sequence's first byte; the others take nothing
  }
  return columns;
}

// The options a help names: each word that begins with a hyphen after a space, a bracket or the start of
// a line (`-c`, `--codes`, `--encoding` of `--encoding=auto`, `--`), its example's options among them.
inline std::set<std::string> optionsNamed(const std::string& help) {
  std::set<std::string> options;
  for (std::size_t i = 0; i < help.size(); ++i) {
    if (help[i] != '-' || (i > 0 && help[i - 1] != ' ' && help[i - 1] != '[' && help[i - 1] != '\n')) continue;
    std::size_t end = i;
    while (end < help.size() && (help[end] == '-' || std::isalnum(static_cast<unsigned char>(help[end])))) ++end;
    options.insert(help.substr(i, end - i));
    i = end;
  }
  return options;
}

inline void expectHelpFits(const ProgramSpec& program) {
  std::set<std::string> named[2];
  for (const Language language : {Language::English, Language::Japanese}) {
    const std::string help = program.usage(language, Encoding::Utf8);
    const std::string where = std::string(program.name) + (language == Language::English ? " (en)" : " (ja)");
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LT(helpColumns(line), 80u) << where << ": " << line;
    EXPECT_NE(help.find("\n  --  "), std::string::npos) << where << " names no --";
    std::size_t at = 0;
    for (const Question& q : Questions) {
      at = help.find(q.name, at);
      EXPECT_NE(at, std::string::npos) << where << " lacks " << q.name << " in its place";
    }
    EXPECT_EQ(help.back(), '\n') << where;
    EXPECT_EQ(help.find('%'), std::string::npos) << where << " keeps a marker that was not filled in";
    EXPECT_EQ(program.usage(language, Encoding::Cp932), toCp932(help)) << where;
    const bool ascii = helpColumns(help) == help.size();
    EXPECT_EQ(ascii, language == Language::English) << where << " is not in its language";

    const std::set<std::string> options = optionsNamed(help);
    for (const char* shared : {"--encoding", "-h", "--help", "-V", "--version", "--"})
      EXPECT_TRUE(options.contains(shared)) << where << " lacks " << shared;
    EXPECT_EQ(options.contains("-c") && options.contains("--codes"), program.takesCodes) << where;
    EXPECT_EQ(options.contains("--any"), program.takesAny) << where;
    EXPECT_EQ(options.contains("--no-suggest"), program.takesNoSuggest) << where;
    EXPECT_EQ(options.contains("--json"), program.takesJson) << where;
    named[language == Language::English ? 0 : 1] = options;
  }
  EXPECT_EQ(named[0], named[1]) << program.name << ": the helps name different options";
}
