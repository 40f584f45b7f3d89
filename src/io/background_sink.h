// BackgroundSink: an OutputSink that writes from a thread of its own, so that the kernel's work on one
// block overlaps the making of the next.
//
// It pays in a batch run, where nothing waits for input and the output is all that the kernel does;
// main uses it only then. It holds one block at a time: write() waits for the block before to be
// written, hands the new one to the thread and returns while the thread still reads it (see
// writesLater()). A block smaller than `handOff` bytes (what goes out before a message, or at the end)
// is written at once instead, once the one before it is done: handing it over would only add the wait
// for the thread to the wait that the message must make anyway. A failed write is kept and reported by
// every later write() and sync().
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "streams.h"

class BackgroundSink final : public OutputSink {
 public:
  // Writes blocks of at least `handOff` bytes into `target` from a new thread. Throws
  // std::system_error if no thread can be started.
  BackgroundSink(OutputSink& target, std::size_t handOff);
  // Writes what is left, then stops the thread.
  ~BackgroundSink();
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  bool write(const char* data, std::size_t size) override;
  bool writesLater() const override { return true; }
  bool sync() override;
  std::string_view failure() const override;

 private:
  void run();
  // Waits, with `lock` held, until no block is pending; false once a write has failed.
  bool waitIdle(std::unique_lock<std::mutex>& lock);

  OutputSink& target_;
  std::size_t handOff_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;  // the block the thread is to write, while pending_
  std::size_t size_ = 0;
  bool pending_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::string failure_;
  std::thread thread_;  // last, so that it starts once everything above is set up
};
