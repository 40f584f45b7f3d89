#include "io.h"

#include <unistd.h>

#include <algorithm>  // min
#include <cerrno>
#include <cstring>  // memcpy

ssize_t FdSource::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

BackgroundFdSink::~BackgroundFdSink() {
  if (!started_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queuedOne_.notify_one();
  pthread_join(thread_, nullptr);
}

bool BackgroundFdSink::start() {
  // pthread_create, not std::thread, whose shared state is allocated with operator new.
  if (!started_) started_ = pthread_create(&thread_, nullptr, &BackgroundFdSink::threadMain, this) == 0;
  return started_;
}

void* BackgroundFdSink::threadMain(void* self) {
  static_cast<BackgroundFdSink*>(self)->writeQueued();
  return nullptr;
}

void BackgroundFdSink::writeQueued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queuedOne_.wait(lock, [&] { return queued_ > 0 || stopping_; });
    if (queued_ == 0) return;  // stopping, and everything is out
    const Slot& slot = slots_[first_];
    const bool skip = failed_;  // after a failure the rest is dropped, as a plain sink's caller would
    // The caller never touches a queued slot, so it is written without the lock.
    lock.unlock();
    const bool ok = skip || direct_.write(slot.bytes.data(), slot.size);
    lock.lock();
    if (!ok) failed_ = true;
    first_ = (first_ + 1) % SLOTS;
    --queued_;
    freedOne_.notify_one();
  }
}

bool BackgroundFdSink::write(const char* data, std::size_t size) {
  if (!started_) {
    if (!failed_ && !direct_.write(data, size)) failed_ = true;
    return !failed_;
  }
  while (size > 0) {
    std::size_t next = 0;
    {
      std::unique_lock lock(mutex_);
      freedOne_.wait(lock, [&] { return queued_ < SLOTS || failed_; });
      if (failed_) return false;
      next = (first_ + queued_) % SLOTS;
    }
    // Free slots belong to the caller alone until they are queued.
    Slot& slot = slots_[next];
    slot.size = std::min(size, SLOT_BYTES);
    std::memcpy(slot.bytes.data(), data, slot.size);
    data += slot.size;
    size -= slot.size;
    {
      const std::lock_guard lock(mutex_);
      ++queued_;
    }
    queuedOne_.notify_one();
  }
  const std::lock_guard lock(mutex_);
  return !failed_;
}

bool BackgroundFdSink::sync() {
  if (!started_) return !failed_;  // direct writes are made at once
  std::unique_lock lock(mutex_);
  freedOne_.wait(lock, [&] { return queued_ == 0; });
  return !failed_;
}
