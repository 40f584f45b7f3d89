#include "io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/magic.h>  // EXT4_SUPER_MAGIC
#include <sys/vfs.h>      // fstatfs
#endif

ssize_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

FdSink::FdSink(int fd) : fd_(fd) {
#if defined(__linux__)
  // Only where this sink alone decides where its bytes go: not with O_APPEND, whose writes land at
  // whatever the end of the file is by then. And only on ext4, where it was measured to pay (ext2 and
  // ext3 share its magic number but refuse fallocate, which ends the reserving at the first write): on
  // tmpfs, which has no blocks to map, it only zeroes pages that the write then fills, and costs a
  // tenth more; other file systems are left to do as they do.
  struct stat st;
  struct statfs fs;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0 &&
      fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0) {
      reserving_ = true;
      offset_ = at;
    }
  }
#endif
}

bool FdSink::write(const char* data, std::size_t size) {
#if defined(__linux__)
  if (reserving_ && size >= RESERVE_AT_LEAST) {
    // The file's size stays as it is until the write itself; should the write fail, nothing but the
    // reservation is left. A file system that refuses is not asked again.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, offset_, static_cast<off_t>(size)) != 0) reserving_ = false;
    offset_ += static_cast<long long>(size);
  }
#endif
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
