// BackgroundSink: an OutputSink that writes full blocks from a thread of its own, so that the kernel's
// work on one block overlaps the making of the next.
//
// It pays in a batch run, where nothing waits for input and the output is all that the kernel does;
// runProgram uses it only then. A full block (of the size given) comes through handOff(): the thread writes it
// while the caller fills another buffer, and the caller's buffer and the sink's own take turns, so
// nothing is copied and the caller never needs to know that a thread exists. A third buffer comes into
// use when the thread falls behind: with one block being written and one waiting, a block that takes
// the thread longer than the next one takes the caller does not hold the caller up. The thread and the
// sink's buffers come with the first full block, and so does the question whether a second processor
// can take the writes (without one, every block is written at once, as a thread would only take turns
// with the work that makes the output): a run too short to fill a block pays for none of them. A plain
// write() (what goes out before a message, or at the end) is written at once, after the blocks before
// it: handing it over would only add the wait for the thread to the wait that the message must make
// anyway. A failed write is kept and reported by every later call, and no block after it is written.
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
  // When the thread comes: where a second processor can take the writes, or wherever a thread can be
  // started (for tests and fuzzing, which must reach the thread whatever processors they are held to).
  enum class Thread { WhereItPays, Always };

  // Writes blocks of `blockSize` bytes handed off into `target` from a thread of its own, the rest at once.
  BackgroundSink(OutputSink& target, std::size_t blockSize, Thread thread = Thread::WhereItPays)
      : target_(target), blockSize_(blockSize), always_(thread == Thread::Always) {}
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
  static constexpr std::size_t BUFFERS = 3;  // the caller's and up to two of the sink's own
  static constexpr std::size_t NONE = BUFFERS;

  // Buffer numbers in the order they came.
  struct Turns {
    std::size_t at = 0, count = 0;
    std::size_t turns[BUFFERS];
    bool empty() const { return count == 0; }
    std::size_t front() const { return turns[at]; }
    void push(std::size_t b) { turns[(at + count++) % BUFFERS] = b; }
    std::size_t pop() {
      const std::size_t b = turns[at];
      at = (at + 1) % BUFFERS;
      --count;
      return b;
    }
  };

  void run();
  // Waits, with `lock` held, until no block is left to write; false once a write has failed.
  bool waitIdle(std::unique_lock<std::mutex>& lock);
  // Starts the thread and allocates its buffer, `theirs` being the caller's; false, with everything left
  // to direct writes, if the process may use only one processor (unless always_) or the system has no
  // thread or memory to give.
  bool start(char* theirs);
  // The number of `block` among the buffers, or NONE.
  std::size_t numberOf(const char* block) const;

  OutputSink& target_;
  std::size_t blockSize_;
  bool always_;                    // Thread::Always
  std::unique_ptr<char[]> own_;    // the sink's buffer
  std::unique_ptr<char[]> third_;  // made once the thread falls behind
  char* buffers_[BUFFERS] = {};    // the caller's, own_ and third_, once there
  bool direct_ = false;            // no thread could be started: everything is written at once
  mutable std::mutex mutex_;
  // Made with the thread: a sink that never starts one never touches it (drd takes a condition
  // variable destroyed unused for none at all).
  std::optional<std::condition_variable> changed_;
  Turns pending_;  // handed over and not yet written, the one being written first
  Turns free_;     // written, for the caller to fill
  bool stopping_ = false;
  bool failed_ = false;
  std::size_t blocksWritten_ = 0;
  std::string failure_;
  std::thread thread_;
};

// Where a batch run's output goes: a BackgroundSink over `target`, made in `background`. It is made on
// one processor too; the sink itself asks, with its first full block, whether a thread pays.
OutputSink& batchOutput(OutputSink& target, std::size_t blockSize, std::optional<BackgroundSink>& background);
