// What every program's --help text must be: lines that fit an 80-column terminal, the `--` that ends
// the options, and every question's name, in the table's order.
#pragma once

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "options.h"
#include "questions.h"

inline void expectHelpFits(const ProgramSpec& program) {
  const std::string help = program.usage();
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LT(line.size(), 80u) << program.name << ": " << line;
  EXPECT_NE(help.find("\n  --  "), std::string::npos) << program.name << " names no --";
  if (program.takesJson) {
    EXPECT_NE(help.find("\n  --json  "), std::string::npos) << program.name << " names no --json";
  }
  std::size_t at = 0;
  for (const Question& q : Questions) {
    at = help.find(q.name, at);
    EXPECT_NE(at, std::string::npos) << program.name << " lacks " << q.name << " in its place";
  }
  EXPECT_EQ(help.back(), '\n');
}
