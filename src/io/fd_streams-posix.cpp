#include "fd_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>  // strerror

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

// A reservation reaches this far past the offset where it is made, so that many blocks share one
// system call: what a call costs is mostly the call, not the blocks it reserves. What lies beyond the
// last write is given back when the sink goes.
constexpr off_t RESERVE_AHEAD = off_t{4} << 20;

// Reserves, where that works, the blocks that `size` bytes written at the sink's offset will take, and
// up to RESERVE_AHEAD bytes from that offset if they are not reserved yet: only into a regular file
// written at its offset (an appending one lands elsewhere), and only while the file system takes the
// request.
void reserve([[maybe_unused]] int fd, [[maybe_unused]] FdSinkState& state, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  using Reserve = FdSinkState::Reserve;
  if (state.reserve == Reserve::Unknown) {
    struct stat s;
    const int flags = fcntl(fd, F_GETFL);
    state.offset = lseek(fd, 0, SEEK_CUR);
    state.reservedTo = state.offset;
    const bool regular = fstat(fd, &s) == 0 && S_ISREG(s.st_mode);
    state.reserve = regular && flags >= 0 && (flags & O_APPEND) == 0 && state.offset >= 0 ? Reserve::Yes : Reserve::No;
  }
  const off_t end = state.offset + static_cast<off_t>(size);
  if (state.reserve != Reserve::Yes || end <= state.reservedTo) return;
  const off_t from = state.reservedTo > state.offset ? state.reservedTo : state.offset;
  const off_t to = end > state.offset + RESERVE_AHEAD ? end : state.offset + RESERVE_AHEAD;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0)
    state.reservedTo = to;
  else if (errno != EINTR)
    state.reserve = Reserve::No;
#endif
}

// Gives back what was reserved past the end of what reached the file, after a failed write and when the
// sink goes: blocks kept beyond the file's size would stay allocated to it. Cutting the file to the size
// it has changes none of its bytes and frees what lies beyond them.
void release([[maybe_unused]] int fd, [[maybe_unused]] const FdSinkState& state) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  struct stat s;
  if (state.reserve != FdSinkState::Reserve::Yes || fstat(fd, &s) != 0 || state.reservedTo <= s.st_size) return;
  static_cast<void>(ftruncate(fd, s.st_size));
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

FdSink::~FdSink() { release(fd_, state_); }

bool FdSink::write(const char* data, std::size_t size) {
  // A batch's blocks are worth a system call of their own to reserve their space; the small writes of a
  // dialogue and of messages go as they are.
  if (size >= RESERVED_WRITE_BYTES) reserve(fd_, state_, size);
  if (state_.reserve == FdSinkState::Reserve::Yes) state_.offset += static_cast<off_t>(size);
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (wouldBlock(errno) && waitUntilReady(fd_, POLLOUT)) continue;
      failure_ = std::strerror(errno);
      release(fd_, state_);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
