// mailcode-decode --json: the answer for one code as a line of JSON, for other programs to read.
#pragma once

#include <string>
#include <string_view>

#include "code_reader.h"  // CodeRule
#include "line_items.h"   // Place

// The answer for `code`, the `number`th line or argument (`tooLong`: the start of a line too long to
// read), as one JSON object and a line feed, in UTF-8 whatever the streams' encoding: where it came from,
// whether it is valid, and then its code and fields, or why it was rejected with the message that the
// plain output prints for it, and, when `suggest` is on, the valid codes near it as data. Empty for a
// line of nothing but white space, which separates codes. `valid` says which it was. A `number` of 0 is a
// text from no line or argument (the web core's, for scripts): no `place` or `number` then, nor the words
// that name them in the message.
std::string decodeJsonLine(std::string_view code, Place place, long number, bool tooLong, CodeRule rule, bool suggest,
                           bool& valid);
