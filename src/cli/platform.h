// What the programs' main functions need of the system beyond the streams.
#pragma once

#include <cstddef>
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

// True when standard input and standard output are one regular file: a program that read it would read
// its own output back.
bool inputIsOutput();

// True when standard output and standard error are two different files, neither of them a terminal,
// and standard output no pipe, or both one character device that is not a terminal (/dev/null): then
// nobody sees the order between their lines, and messages may wait to go out in blocks. False for a
// terminal, for one file taking both (`2>&1`), for standard output into a pipe (whose reader may leave,
// and SIGPIPE end the program before the held messages are out), and wherever that cannot be told.
bool outputAndErrorsApart();

// Asks for `fd`'s pipe buffer to hold `bytes`, where `fd` is a pipe and the system lets it be resized,
// so that a writer handing on blocks that large need not wait for the reader in the middle of each.
// A refusal changes nothing: the pipe just stays as it was.
void widenPipe(int fd, std::size_t bytes);
