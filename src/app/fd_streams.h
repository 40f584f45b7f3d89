// The streams over the process's file descriptors: standard input, output and error.
#pragma once

#include <cstddef>

#include "streams.h"

// An InputSource over a file descriptor; interrupted reads are retried.
class FdSource final : public InputSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override;
  std::string_view failure() const override { return failure_; }

 private:
  int fd_;
  const char* failure_ = "";
};

// An OutputSink over a file descriptor; short writes are continued and interrupted ones retried.
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t size) override;
  std::string_view failure() const override { return failure_; }

 private:
  int fd_;
  const char* failure_ = "";
};
