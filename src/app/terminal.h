// What the dialogue needs to know of a standard stream.
// Each system has its own rules, in terminal-posix.cpp and terminal-win32.cpp.
#pragma once

#include "texts.h"

// UTF-8 when `fd` is a terminal and the locale's character set (LC_CTYPE, as set from the environment
// by main) is UTF-8; code page 932 for everything else, pipes and files included.
Encoding encodingFor(int fd);

// False when `fd` is a regular file, whose answers are all there already: no one is waiting to see a
// question before typing the next one. True for terminals, pipes, sockets, devices and anything that
// cannot be told.
bool readsMayWait(int fd);
