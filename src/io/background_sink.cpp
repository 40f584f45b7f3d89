#include "background_sink.h"

BackgroundSink::BackgroundSink(OutputSink& target, std::size_t handOff)
    : target_(target), handOff_(handOff), thread_([this] { run(); }) {}

BackgroundSink::~BackgroundSink() {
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
  if (size < handOff_) {
    // Nothing else writes now: the thread is idle until the next block is handed over.
    if (target_.write(data, size)) return true;
    failed_ = true;
    failure_ = target_.failure();
    return false;
  }
  data_ = data;
  size_ = size;
  pending_ = true;
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool BackgroundSink::sync() {
  std::unique_lock<std::mutex> lock(mutex_);
  return waitIdle(lock);
}

std::string_view BackgroundSink::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

bool BackgroundSink::waitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !pending_; });
  return !failed_;
}

void BackgroundSink::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;
    const char* const data = data_;
    const std::size_t size = size_;
    const bool skip = failed_;
    lock.unlock();
    // After a failure nothing more is written, so the output stops where it went wrong.
    const bool written = skip || target_.write(data, size);
    lock.lock();
    if (!written) {
      failed_ = true;
      failure_ = target_.failure();
    }
    pending_ = false;
    changed_.notify_all();
  }
}
