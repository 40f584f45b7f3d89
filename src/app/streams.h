// The byte streams the dialogue talks through, and their forms over file descriptors.
//
// The dialogue sees only these two small interfaces, so tests and the fuzzer run whole sessions in
// memory while main wires the same code to standard input, output and error.
#pragma once

#include <cstddef>
#include <sys/types.h>  // ssize_t

// Where answers come from.
class InputSource {
 public:
  // Reads up to `size` bytes into `buffer`: the count read, 0 at the end of the input, or a negative
  // number after a read error (which the dialogue treats as the end of the input).
  virtual ssize_t read(char* buffer, std::size_t size) = 0;

 protected:
  ~InputSource() = default;
};

// Where text goes.
class OutputSink {
 public:
  // Writes all `size` bytes, or returns false if they could not all be written.
  virtual bool write(const char* data, std::size_t size) = 0;

 protected:
  ~OutputSink() = default;
};

// An InputSource over a file descriptor; interrupted reads are retried.
class FdSource final : public InputSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  ssize_t read(char* buffer, std::size_t size) override;

 private:
  int fd_;
};

// An OutputSink over a file descriptor; short and interrupted writes are continued.
//
// On a regular ext4 file that it writes at its own offset, a large write first reserves its blocks with
// one fallocate call (keeping the file's size): the file system then maps the whole range at once
// instead of reserving block after block as the pages fill. Writing 91 MB that way cost the kernel a
// fifth less in 256 KiB writes and nearly a third less in 1 MiB writes. Everything else is simply
// written. A write that fails after its reservation (a file size limit, an I/O error) leaves the
// reserved blocks past the end of the file until it is truncated or removed.
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd);
  bool write(const char* data, std::size_t size) override;

  // Writes of at least this many bytes reserve their blocks first.
  static constexpr std::size_t RESERVE_AT_LEAST = 64 * 1024;

 private:
  int fd_;
  bool reserving_ = false;
  long long offset_ = 0;  // where the next write lands, while reserving_
};
