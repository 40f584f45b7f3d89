// The dialogue fuzz target's judge (dialogue_model.cpp): checks of a run's standard output and
// messages, and a plain model of the dialogue that sees the input in one piece.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_tables.h"  // CODE_GROUPS
#include "texts.h"        // Encoding

namespace dialogue_model {

// Reports `what` (and `detail`, escaped) and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fail(const char* what, std::string_view detail = {});
void check(bool ok, const char* what, std::string_view detail = {});

// One line of standard output after the banner, told apart independently of the encoding.
struct OutLine {
  int question;  // index into questionLines(), or -1 for a code
  std::array<int, CODE_GROUPS> code;
  bool operator==(const OutLine&) const = default;
};

struct Expected {
  int status = 0;
  std::vector<OutLine> out;
  std::vector<std::string> err;
};

// The lines of the questions, the purpose menu's one a line, in encoding `e`, without their line feeds.
std::vector<std::string_view> questionLines(Encoding e);

// The 17 values of a code line, or nothing when the line is not a well-formed code.
std::optional<std::array<int, CODE_GROUPS>> parseCode(std::string_view line, Encoding e);

// Checks standard output `out` in encoding `e` (cut short where `failed`), and returns its lines after
// the banner.
std::vector<OutLine> checkOutput(std::string_view out, bool failed, Encoding e);

// Checks the messages `err` in encoding `e`, and returns them a line each.
std::vector<std::string> checkErrors(std::string_view err, Encoding e);

// What a run over `input` must give, messages in encoding `e`, with a read error where the input ends
// when `readError`.
Expected model(std::string_view input, Encoding e, bool readError);

// A message line: the program's name and `parts`.
std::string message(Encoding e, std::initializer_list<std::string_view> parts);

// `lines` joined, for a failure's detail.
std::string describe(const std::vector<std::string>& lines);

}  // namespace dialogue_model
