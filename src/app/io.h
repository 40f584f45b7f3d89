// The byte streams the dialogue talks through, and their forms over file descriptors.
//
// The dialogue sees only these two small interfaces, so tests and the fuzzer run whole sessions in
// memory while main wires the same code to standard input, output and error.
#pragma once

#include <pthread.h>
#include <sys/types.h>  // ssize_t

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>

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
  // Writes all `size` bytes, or returns false if they could not all be written. A sink may hand the
  // bytes on later; a failure found then shows in a later write() or in sync().
  virtual bool write(const char* data, std::size_t size) = 0;

  // Waits until everything written so far has reached its destination; false if any of it failed.
  virtual bool sync() { return true; }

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
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const char* data, std::size_t size) override;

 private:
  int fd_;
};

// An OutputSink over a file descriptor whose writes are made by a thread of its own, so that the caller
// goes on computing while the kernel takes the bytes; a run then costs about the longer of the two
// instead of their sum. write() copies into one of a fixed ring of slots and returns, waiting only
// while every slot is still queued. Nothing is allocated after construction.
//
// One thread writes and syncs; the sink's own thread does the rest. Until start() has succeeded, or if
// it fails, writes go straight to the descriptor, so a caller may use the sink either way.
class BackgroundFdSink final : public OutputSink {
 public:
  static constexpr std::size_t SLOT_BYTES = 64 * 1024;  // the dialogue hands over its buffer whole
  static constexpr std::size_t SLOTS = 4;  // the writer needs one in hand and one being filled; two spare

  explicit BackgroundFdSink(int fd) : direct_(fd) {}
  // Writes out what is queued and stops the thread.
  ~BackgroundFdSink();
  BackgroundFdSink(const BackgroundFdSink&) = delete;
  BackgroundFdSink& operator=(const BackgroundFdSink&) = delete;

  // Starts the writing thread; false if it cannot be started, and the sink then writes directly.
  bool start();

  // Queues the bytes; false once any earlier write has failed, after which nothing more is written.
  bool write(const char* data, std::size_t size) override;
  bool sync() override;

 private:
  struct Slot {
    std::array<char, SLOT_BYTES> bytes;
    std::size_t size;
  };

  static void* threadMain(void* self);
  void writeQueued();

  FdSink direct_;
  pthread_t thread_{};
  bool started_ = false;

  std::mutex mutex_;
  std::condition_variable queuedOne_;  // to the writer: a slot is queued, or it is time to stop
  std::condition_variable freedOne_;   // to the caller: a slot has been written
  std::size_t first_ = 0;              // the oldest queued slot, the one the writer takes next
  std::size_t queued_ = 0;             // slots queued and not yet written
  bool failed_ = false;
  bool stopping_ = false;
  std::array<Slot, SLOTS> slots_;
};
