#include "block_memory.h"

#include <new>

// Large pages on Windows take a privilege that a user's process does not have: the memory comes in
// small pages.
BlockMemory::BlockMemory(std::size_t bytes) : data_(new (std::nothrow) char[bytes]) {}

BlockMemory::~BlockMemory() { delete[] data_; }
