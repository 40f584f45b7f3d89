/*
 * Moves bytes through POSIX read and write, repeating calls that a signal interrupts and keeping
 * the error's text in failure_ for failure().
 */
#include "fd_streams.h"

#include <cerrno>
#include <cstring>  // strerror
#include <unistd.h>

std::ptrdiff_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    failure_ = std::strerror(errno);
    return -1;
  }
}

bool FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure_ = std::strerror(errno);
      return false;
    }
    // After 3 of 10 bytes are taken, the next write starts at byte 3 with 7 left.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
