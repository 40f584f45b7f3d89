// What the programs need to know of a standard stream. Each system has its own rules, in
// terminal-posix.cpp and terminal-win32.cpp.
#pragma once

#include "options.h"
#include "texts.h"

// The encoding for standard stream `fd` under `choice`. Auto gives a terminal UTF-8, unless the
// locale's character set is a Shift_JIS one (SHIFT_JIS, SJIS, CP932, WINDOWS-31J, MS932 and the other
// names the C library has for them), and pipes and files code page 932, so that their bytes are the same
// on every machine. The locale is taken from the environment (the first of LC_ALL, LC_CTYPE and LANG that
// is set), also where it is not installed: then its character set's name decides, in any case and
// punctuation. A Windows console is written in
// UTF-16 whatever its code page, from UTF-8, so it always gets UTF-8, whatever the choice.
Encoding encodingFor(int fd, EncodingChoice choice);

// Whether `fd` is a terminal (on Windows, a console) that a person types at.
bool isTerminal(int fd);

// How a person ends the input at a terminal, said after what to type: "(Ctrl-Dで終了)".
extern const Text endOfTerminalInput;

// False when `fd` is a regular file, whose answers are all there already: no one is waiting to see a
// question before typing the next one. True for terminals, pipes, sockets, devices and anything that
// cannot be told.
bool readsMayWait(int fd);
