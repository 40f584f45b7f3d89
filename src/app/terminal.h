// Which encoding a standard stream wants.
#pragma once

#include "texts.h"

// UTF-8 when `fd` is a terminal and the locale's character set (LC_CTYPE, as set from the environment
// by main) is UTF-8; code page 932 for everything else, pipes and files included.
Encoding encodingFor(int fd);
