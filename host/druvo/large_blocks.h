// Memory for the runtime's large, long-lived blocks (slot chunks, text chunk blocks, long
// texts), in 2 MiB huge pages where the system offers them on request (Linux's transparent huge
// pages in "madvise" mode): a script of millions of values then costs hundreds of page faults
// instead of hundreds of thousands.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ssp::druvo {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A block of size bytes, uninitialised; with huge_pages, size a multiple of kHugePage gets huge
// pages, which are resident whole from their first byte touched.
inline void* AllocateLarge(std::size_t size, bool huge_pages = true) {
  static_cast<void>(huge_pages);  // a request that only Linux takes
#if defined(__linux__)
  if (huge_pages && size % kHugePage == 0) {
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

// Blocks that grow, such as an array's items: block (of size bytes, null for none) resized to
// new_size, keeping its first size bytes. On Linux, from kHugePage on, a block is a mapping of
// its own and grows by mremap, which moves its pages instead of copying them; through the heap
// it would be copied, and the copies it left behind would stay resident, once a freed block had
// raised the heap's threshold for mappings. Null when there is no memory for it.
inline void* ResizeGrowing(void* block, std::size_t size, std::size_t new_size) {
#if defined(__linux__)
  if (new_size >= kHugePage) {
    void* grown = size >= kHugePage ? mremap(block, size, new_size, MREMAP_MAYMOVE)
                                    : mmap(nullptr, new_size, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return nullptr;
    if (size < kHugePage && block != nullptr) {
      std::memcpy(grown, block, size);
      std::free(block);
    }
    madvise(grown, new_size, MADV_HUGEPAGE);  // a request, as in AllocateLarge
    return grown;
  }
#endif
  static_cast<void>(size);
  return std::realloc(block, new_size);
}

// Frees a block from ResizeGrowing that has size bytes.
inline void FreeGrowing(void* block, std::size_t size) noexcept {
#if defined(__linux__)
  if (size >= kHugePage) {
    munmap(block, size);
    return;
  }
#endif
  static_cast<void>(size);
  std::free(block);
}

}  // namespace ssp::druvo
