// BackgroundSink: an OutputSink that writes full blocks from a thread of its own, so that the kernel's
// work on one block overlaps the making of the next.
//
// It pays in a batch run, where nothing waits for input and the output is all that the kernel does;
// main uses it only then. A full block (of the size given) comes through handOff(): the thread writes it
// while the caller fills a buffer of the sink's own, and the two buffers change places at each block, so
// nothing is copied and the caller never needs to know that a thread exists. The thread and the second
// buffer come with the first full block, and so does the question whether a second processor can take
// the writes (without one, every block is written at once, as a thread would only take turns with the
// work that makes the output): a run too short to fill a block pays for none of them. A plain write()
// (what goes out before a message, or at the end) is written at once, after the block before it: handing
// it over would only add the wait for the thread to the wait that the message must make anyway. A failed
// write is kept and reported by every later call.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "streams.h"

class BackgroundSink final : public OutputSink {
 public:
  // Writes blocks of `blockSize` bytes handed off into `target` from a thread of its own, the rest at once.
  BackgroundSink(OutputSink& target, std::size_t blockSize) : target_(target), blockSize_(blockSize) {}
  // Writes what is left, then stops the thread.
  ~BackgroundSink();
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  bool write(const char* data, std::size_t size) override;
  std::span<char> handOff(std::span<char> full) override;
  bool sync() override;
  std::string_view failure() const override;

  // How many blocks the thread has written so far, so that tests can see that it runs at all.
  std::size_t blocksWritten() const;

 private:
  void run();
  // Waits, with `lock` held, until no block is pending; false once a write has failed.
  bool waitIdle(std::unique_lock<std::mutex>& lock);
  // Starts the thread and allocates its block; false, with everything left to direct writes, if the
  // process may use only one processor or the system has no thread or memory to give.
  bool start();

  OutputSink& target_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> own_;  // the second buffer
  std::span<char> spare_;        // what the caller fills next: own_, or the block written before
  std::span<char> block_;        // what the thread writes, while pending_
  bool direct_ = false;          // no thread could be started: everything is written at once
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;  // block_ holds a block that the thread is to write
  bool stopping_ = false;
  bool failed_ = false;
  std::size_t blocksWritten_ = 0;
  std::string failure_;
  std::thread thread_;
};

// Where a batch run's output goes: a BackgroundSink over `target`, made in `background`, whose thread
// starts with the first full block where the process may use more than one processor.
OutputSink& batchOutput(OutputSink& target, std::size_t blockSize, std::optional<BackgroundSink>& background);
