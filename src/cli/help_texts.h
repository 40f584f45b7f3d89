// What the programs say about their command line, one table per language: the help of each program and
// the mistakes that the command line can hold. A translation is a copy of help_en.cpp with each text in
// the new language, its lines of at most 79 columns (a full-width character taking two), and naming the
// same options; the tests check both.
//
// A text's %1 and %2 are filled in at run time, with what is said beside the field below; a translation
// keeps them, in whatever order its sentences need.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "language.h"
#include "texts.h"  // Text, Encoding

struct HelpTexts {
  Text mailcode;  // %1 the questions' names, a list of lines; %2 sharedOptions
  Text decode;    // %1 the fields' names, a list of lines; %2 sharedOptions
  Text encode;    // %1 the fields' names and ranges, a list of lines; %2 sharedOptions

  // The lines of --encoding, -h and -V; %1 is bothStreams or errorStream.
  Text sharedOptions;
  Text bothStreams;  // what --encoding sets for mailcode and mailcode-encode
  Text errorStream;  // and for mailcode-decode, whose output is ASCII

  // The command line's mistakes; %1 is the option or argument, shown safely.
  Text unknownOption;
  Text takesNoValue;
  Text unexpectedArgument;
  Text invalidEncoding;
  Text encodingNeedsValue;  // no %1
  Text tryHelp;             // the line after each mistake; %1 the program's name
};

extern const HelpTexts EnglishHelp;
extern const HelpTexts JapaneseHelp;

inline const HelpTexts& helpTexts(Language language) {
  return language == Language::Japanese ? JapaneseHelp : EnglishHelp;
}

// `pattern` with %1, %2, ... replaced by the values in order, and %% by %. The values are ASCII, so that
// they read the same in code page 932 and UTF-8; a % is never part of a double-byte character.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values);
