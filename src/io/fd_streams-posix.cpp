#include "fd_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>  // getrlimit
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>  // strerror
#include <limits>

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

#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
// The largest offset a write may reach: the file size limit (RLIMIT_FSIZE), past which the kernel ends
// the process with SIGXFSZ even for a reservation that keeps the file's size; where there is none, the
// largest offset.
off_t fileSizeLimit() {
  constexpr off_t LARGEST = std::numeric_limits<off_t>::max();
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return LARGEST;
  return limit.rlim_cur < static_cast<rlim_t>(LARGEST) ? static_cast<off_t>(limit.rlim_cur) : LARGEST;
}
#endif

// Reserves, where that works, the blocks that `size` bytes written now will take: only into a regular
// file written at its offset (an appending one lands elsewhere), only the bytes of this write, from the
// descriptor's real offset (another process may share the descriptor and have moved it), and only where
// the write stays under the file size limit. The file's size is kept, so whatever goes wrong, nothing
// reserved ever becomes bytes of the file; at most this block's blocks stay allocated past its end if
// the write then fails or the process dies.
void reserve([[maybe_unused]] int fd, [[maybe_unused]] FdSinkState& state, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  using Reserve = FdSinkState::Reserve;
  if (state.reserve == Reserve::Unknown) {
    struct stat s;
    const int flags = fcntl(fd, F_GETFL);
    const bool regular = fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
    state.reserve = regular && flags >= 0 && (flags & O_APPEND) == 0 ? Reserve::Yes : Reserve::No;
    state.limit = fileSizeLimit();
  }
  if (state.reserve != Reserve::Yes) return;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || size > static_cast<std::size_t>(state.limit) || at > state.limit - static_cast<off_t>(size)) return;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(size)) != 0 && errno != EINTR)
    state.reserve = Reserve::No;  // the file system takes no reservation, or has no room: the write will tell
#endif
}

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
  // A batch's blocks are worth a system call of their own to reserve their space; the small writes of a
  // dialogue and of messages go as they are.
  if (size >= RESERVED_WRITE_BYTES) reserve(fd_, state_, size);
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
