// Memory for the runtime's large, long-lived blocks (slot chunks, text chunk blocks, long
// texts), in 2 MiB huge pages where the system offers them on request (Linux's transparent huge
// pages in "madvise" mode): a script of millions of values then costs hundreds of page faults
// instead of hundreds of thousands.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace druvo {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block of size bytes, uninitialised; size a multiple of kHugePage gets huge pages.
inline void* AllocateLarge(std::size_t size) {
#if defined(__linux__)
  if (size % kHugePage == 0) {
    void* block = std::aligned_alloc(kHugePage, size);
    if (block == nullptr) throw std::bad_alloc();
    madvise(block, size, MADV_HUGEPAGE);  // a request: without it the block still works
    return block;
  }
#endif
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

inline void FreeLarge(void* block) noexcept { std::free(block); }

// Releases a block from AllocateLarge, for unique_ptr.
struct LargeDeleter {
  void operator()(void* block) const noexcept { FreeLarge(block); }
};

}  // namespace druvo
