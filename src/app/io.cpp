/*
 * Passes reads and writes to the POSIX calls, repeating interrupted ones; an error shows only as a
 * negative count or false.
 */
#include "io.h"

#include <cerrno>
#include <unistd.h>

ssize_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves on to the bytes not yet taken.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
