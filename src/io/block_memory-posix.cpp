#include "block_memory.h"

#include <sys/mman.h>
#include <cstdint>
#include <new>

namespace {

// The size of a huge page on x86-64, and on arm64 with 4 KiB pages; where the system's are larger, the
// request only goes unanswered.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

}  // namespace

BlockMemory::BlockMemory(std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  if (bytes >= HUGE_PAGE / 2) {
    // A huge page must begin at a multiple of its size: one more is mapped, so that some multiple
    // begins within the first. What lies outside is never touched, and costs no memory.
    const std::size_t size = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* const p = mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      mapping_ = p;
      mapped_ = size + HUGE_PAGE;
      const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(p);
      data_ = static_cast<char*>(p) + ((HUGE_PAGE - start % HUGE_PAGE) % HUGE_PAGE);
      // Without huge pages the memory is as good, in small pages.
      huge_ = madvise(data_, size, MADV_HUGEPAGE) == 0;
      return;
    }
  }
#endif
  data_ = new (std::nothrow) char[bytes];
}

BlockMemory::~BlockMemory() {
  if (mapping_ != nullptr)
    munmap(mapping_, mapped_);
  else
    delete[] data_;
}
