#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void prepareStandardStreams() {}

std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool inputIsOutput() {
  struct stat in, out;
  return fstat(0, &in) == 0 && fstat(1, &out) == 0 && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

bool outputAndErrorsApart() {
  struct stat out, err;
  if (fstat(1, &out) != 0 || fstat(2, &err) != 0) return false;
  // A reader of standard output that goes away ends the program by SIGPIPE, which would take the
  // messages still held back with it: for a pipe or a socket they go out each at once.
  if (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode)) return false;
  // Only a character device can be a terminal: files, the common case, need no further question.
  const bool outTerminal = S_ISCHR(out.st_mode) && isatty(1) == 1;
  const bool errTerminal = S_ISCHR(err.st_mode) && isatty(2) == 1;
  if (outTerminal || errTerminal) return false;
  // One file taking both keeps their order; one device that is not a terminal (/dev/null) keeps nothing
  // anyone could read back in order.
  return !(out.st_dev == err.st_dev && out.st_ino == err.st_ino) || S_ISCHR(out.st_mode);
}

void widenPipe([[maybe_unused]] int fd, [[maybe_unused]] std::size_t bytes) {
#ifdef F_SETPIPE_SZ
  struct stat s;
  if (fstat(fd, &s) != 0 || !S_ISFIFO(s.st_mode)) return;
  const int current = fcntl(fd, F_GETPIPE_SZ);
  if (current >= 0 && static_cast<std::size_t>(current) < bytes) fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
#endif
}
