// BlockMemory: memory for a writer's large blocks of output, backed by huge pages where the system
// gives them for the asking.
//
// A block filled for the first time takes a page fault for every page it covers, and on a virtual
// machine each of those costs microseconds: the two blocks of a batch's writer thread would take 512
// of them, on the thread that the batch waits for. In huge pages they take one or two.
#pragma once

#include <cstddef>

class BlockMemory {
 public:
  // `bytes` (at least 1) of memory, or none: then data() is null.
  explicit BlockMemory(std::size_t bytes);
  ~BlockMemory();
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;

  char* data() const { return data_; }

  // Whether the system was asked for huge pages: only for memory that fills at least half of one (the
  // rest of it is never touched, but counts once the page is there), and only where the system takes
  // such a request. For tests.
  bool huge() const { return huge_; }

 private:
  char* data_ = nullptr;
  void* mapping_ = nullptr;  // what was mapped for huge pages, if anything
  std::size_t mapped_ = 0;
  bool huge_ = false;
};
