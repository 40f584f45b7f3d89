// Windows' own words for its error codes.
#pragma once

// The system's message for `error` (a GetLastError() code), in UTF-8, in English where the system has
// it and else in its own language, without the closing period and line end; a hexadecimal number for
// a code it has no message for. The text stays valid for the rest of the process.
const char* systemMessage(unsigned long error);
