// What the programs' main functions need of the system beyond the streams.
#pragma once

#include <string>
#include <vector>

// Readies standard input, output and error for the streams over them. On Windows this puts them in
// binary mode, so that whatever writes or reads them through the C runtime gets the bytes as they are,
// with no CR before each LF and no end of input at a Ctrl-Z. Nothing to do on POSIX.
void prepareStandardStreams();

// The program's arguments, the program's name first, in UTF-8. On Windows they come from the wide
// command line, since `argv` holds them in the ANSI code page, which has no room for most characters;
// on POSIX they are `argv` as it is.
std::vector<std::string> utf8Arguments(int argc, char** argv);
