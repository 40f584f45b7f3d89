// How many processors the process may run on, as far as a choice of threads needs to know.
#pragma once

// False if the process is held to a single processor (by its affinity, whatever the machine's count);
// true if it may run on more, or if that cannot be told.
bool moreThanOneProcessor();
