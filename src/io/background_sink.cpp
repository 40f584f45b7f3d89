#include "background_sink.h"

#include <new>
#include <system_error>

#include "processors.h"

BackgroundSink::~BackgroundSink() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitIdle(lock);
    stopping_ = true;
    changed_->notify_all();
  }
  thread_.join();
}

bool BackgroundSink::write(const char* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waitIdle(lock)) return false;
  // Nothing else writes now: the thread, if any, is idle until the next block is handed over.
  if (target_.write(data, size)) return true;
  failed_ = true;
  failure_ = target_.failure();
  return false;
}

std::span<char> BackgroundSink::handOff(std::span<char> full) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_) return {};
    if (full.size() == blockSize_ && !direct_ && (thread_.joinable() || start(full.data()))) {
      const std::size_t b = numberOf(full.data());
      if (b != NONE) {
        pending_.push(b);
        changed_->notify_all();
        if (free_.empty() && third_ == nullptr) {
          // The thread has fallen behind: a third buffer lets one block wait while another is written.
          // While the thread keeps up, two take turns and the third is never made.
          try {
            third_.reset(new char[blockSize_]);
            buffers_[BUFFERS - 1] = third_.get();
            free_.push(BUFFERS - 1);
          } catch (const std::bad_alloc&) {
          }
        }
        changed_->wait(lock, [this] { return !free_.empty() || failed_; });
        if (failed_) return {};
        return {buffers_[free_.pop()], blockSize_};
      }
    }
  }
  return write(full.data(), full.size()) ? full : std::span<char>();
}

std::size_t BackgroundSink::numberOf(const char* block) const {
  if (own_ == nullptr) return NONE;  // no thread runs
  for (std::size_t b = 0; b < BUFFERS; ++b)
    if (buffers_[b] == block) return b;
  return NONE;
}

bool BackgroundSink::sync() {
  std::unique_lock<std::mutex> lock(mutex_);
  return waitIdle(lock);
}

std::string_view BackgroundSink::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::size_t BackgroundSink::blocksWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blocksWritten_;
}

bool BackgroundSink::waitIdle(std::unique_lock<std::mutex>& lock) {
  if (changed_) changed_->wait(lock, [this] { return pending_.empty(); });
  return !failed_;
}

bool BackgroundSink::start(char* theirs) {
  // Asked only now, at the first full block: a run too short to fill one does not ask at all.
  if (!always_ && !moreThanOneProcessor()) {
    direct_ = true;
    return false;
  }
  try {
    own_.reset(new char[blockSize_]);
    buffers_[0] = theirs;
    buffers_[1] = own_.get();
    free_.push(1);
    changed_.emplace();
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  own_.reset();
  changed_.reset();
  free_ = {};
  direct_ = true;
  return false;
}

void BackgroundSink::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_->wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (pending_.empty()) return;
    const std::size_t b = pending_.front();
    // After a failed write nothing more is written, so the output stops where it went wrong.
    const bool write = !failed_;
    lock.unlock();
    const bool written = !write || target_.write(buffers_[b], blockSize_);
    lock.lock();
    if (!written) {
      failed_ = true;
      failure_ = target_.failure();
    }
    if (write) ++blocksWritten_;
    pending_.pop();
    free_.push(b);
    changed_->notify_all();
  }
}

OutputSink& batchOutput(OutputSink& target, std::size_t blockSize, std::optional<BackgroundSink>& background) {
  return background.emplace(target, blockSize);
}
