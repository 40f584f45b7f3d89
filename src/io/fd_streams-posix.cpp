#include "fd_streams.h"

#include <cerrno>
#include <cstring>  // strerror
#include <poll.h>
#include <unistd.h>

namespace {

// A descriptor left non-blocking (by whoever handed it over) says "not now" instead of waiting; wait
// here until it is ready, so that nothing is lost and nothing is reported. False if even that fails.
bool waitUntilReady(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (poll(&p, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

std::ptrdiff_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (wouldBlock(errno) && waitUntilReady(fd_, POLLIN)) continue;
    failure_ = std::strerror(errno);
    return -1;
  }
}

bool FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (wouldBlock(errno) && waitUntilReady(fd_, POLLOUT)) continue;
      failure_ = std::strerror(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
