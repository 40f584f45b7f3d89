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
  }
  changed_.notify_all();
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
    if (!waitIdle(lock)) return {};
    if (full.size() == blockSize_ && !direct_ && (thread_.joinable() || start())) {
      block_ = full;
      pending_ = true;
      const std::span<char> next = spare_;
      spare_ = full;
      lock.unlock();
      changed_.notify_one();
      return next;
    }
  }
  return write(full.data(), full.size()) ? full : std::span<char>();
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
  changed_.wait(lock, [this] { return !pending_; });
  return !failed_;
}

bool BackgroundSink::start() {
  // Asked only now, at the first full block: a run too short to fill one does not ask at all.
  if (!moreThanOneProcessor()) {
    direct_ = true;
    return false;
  }
  try {
    own_.reset(new char[blockSize_]);
    spare_ = {own_.get(), blockSize_};
    thread_ = std::thread([this] { run(); });
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  direct_ = true;
  return false;
}

void BackgroundSink::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;
    // A block is handed over only while nothing has failed, so the output stops where it went wrong.
    lock.unlock();
    const bool written = target_.write(block_.data(), block_.size());
    lock.lock();
    if (!written) {
      failed_ = true;
      failure_ = target_.failure();
    }
    ++blocksWritten_;
    pending_ = false;
    changed_.notify_one();
  }
}

OutputSink& batchOutput(OutputSink& target, std::size_t blockSize, std::optional<BackgroundSink>& background) {
  return background.emplace(target, blockSize);
}
