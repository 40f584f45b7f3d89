// The streams over the process's file descriptors: standard input, output and error.
#pragma once

#include <cstddef>

#include "streams.h"

// What a stream keeps beyond its descriptor: on Windows the state of a console's UTF-16 conversion; on
// POSIX nothing for input, and for output whether a large write reserves its blocks first.
#ifdef _WIN32
#include "console_text.h"
struct FdSourceState {
  ConsoleInput console;  // used only where the console speaks UTF-16
};
struct FdSinkState {
  ConsoleOutput console;  // used only where the console speaks UTF-16
};
#else
#include <sys/types.h>  // off_t
struct FdSinkState {
  enum class Reserve { Unknown, Yes, No } reserve = Reserve::Unknown;
  off_t limit = 0;  // the file size limit, once reserve is known
};
#endif

// An InputSource over a file descriptor; interrupted reads are retried. On Windows a console is read in
// UTF-16 and handed on in UTF-8.
class FdSource final : public InputSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override;
  std::string_view failure() const override { return failure_; }

 private:
  int fd_;
  const char* failure_ = "";
#ifdef _WIN32
  FdSourceState state_;
#endif
};

// An OutputSink over a file descriptor; short writes are continued and interrupted ones retried. On
// Windows a console is written UTF-8 converted to UTF-16, whatever its code page. On Linux a large
// write into a regular file first reserves the file's blocks for its own bytes (the file's size
// unchanged), so that the file system allocates them in one piece instead of page by page. Nothing is
// ever cut from the file: another process may be writing into it too.
class FdSink final : public OutputSink {
 public:
  // A write of at least this many bytes reserves the file's blocks first: a batch's blocks do.
  static constexpr std::size_t RESERVED_WRITE_BYTES = 256 * 1024;

  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t size) override;
  std::string_view failure() const override { return failure_; }
  // Whether any write has failed.
  bool failed() const { return *failure_ != '\0'; }

 private:
  int fd_;
  const char* failure_ = "";  // the system's reason, never empty once a write has failed
  FdSinkState state_;
};
