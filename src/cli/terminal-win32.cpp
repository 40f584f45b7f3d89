// On Windows a console always gets UTF-8, which its stream (FdSink) writes in UTF-16, so that the texts
// show right in any console code page. Everything else gets code page 932, as on POSIX.
#include "terminal.h"

#include <windows.h>

#include "os_handle-win32.h"

// A console is told by its mode, which only a console has: _isatty is true for NUL and every other
// character device.
Encoding encodingFor(int fd, EncodingChoice choice) {
  if (isTerminal(fd)) return Encoding::Utf8;
  return choice == EncodingChoice::Utf8 ? Encoding::Utf8 : Encoding::Cp932;
}

bool isTerminal(int fd) {
  DWORD mode;
  return GetConsoleMode(handleOf(fd), &mode) != 0;
}

// A console ends its input at a Ctrl-Z at the start of a line, which Enter sends.
const Text endOfTerminalInput = text<"(Ctrl-Zの後Enterで終了)">;

bool readsMayWait(int fd) {
  const HANDLE h = handleOf(fd);
  return h == nullptr || GetFileType(h) != FILE_TYPE_DISK;
}
