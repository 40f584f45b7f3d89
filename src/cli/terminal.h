// What the programs need to know of a standard stream. Each system has its own rules, in
// terminal-posix.cpp and terminal-win32.cpp.
#pragma once

#include "options.h"
#include "texts.h"

// The encoding for standard stream `fd` under `choice`. Auto gives a terminal UTF-8, unless the
// locale's character set is a Shift_JIS one (SHIFT_JIS, SJIS, CP932, WINDOWS-31J), and pipes and files
// code page 932, so that their bytes are the same on every machine. The locale is taken from the
// environment (LC_ALL, LC_CTYPE, LANG), also where it is not installed. A Windows console is written in
// UTF-16 whatever its code page, from UTF-8, so it always gets UTF-8, whatever the choice.
Encoding encodingFor(int fd, EncodingChoice choice);

// False when `fd` is a regular file, whose answers are all there already: no one is waiting to see a
// question before typing the next one. True for terminals, pipes, sockets, devices and anything that
// cannot be told.
bool readsMayWait(int fd);
