// mailcode-encode's JSON: a mail given as a JSON object on a line, and --json's answer for each mail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "line_items.h"  // Place
#include "mail_record.h"

// Whether `line` is to be read as a JSON object: its first character other than ASCII white space is
// '{', which no name=value word begins with.
bool isJsonLine(std::string_view line);

// The members of the JSON object on `line` as name=value words, in the order written (a repeated name
// as often as it is written): the name as the string says it, the value as JSON writes it, so that
// `"floor": 7` is floor=7 and `"floor": "7"` is floor="7", which no field takes. False, with `words`
// left in any state, when the line is no JSON object in UTF-8 and nothing else.
bool jsonObjectWords(std::string_view line, std::vector<std::string>& words);

// --json's line, with its line feed, for the mail `record` made into `code` (in UTF-8): where the mail
// came from (`number` 0 for the arguments, which make one mail together), its code and its fields in
// the questions' order, as the code holds them.
std::string madeMailJson(Place place, long number, const MailRecord& record, std::string_view code);

// --json's line for a rejected mail: where it came from, the stable `reason` key and the `message` as
// standard error would have shown it, after the program's name and before its line feed.
std::string rejectedMailJson(Place place, long number, std::string_view reason, std::string_view message);
