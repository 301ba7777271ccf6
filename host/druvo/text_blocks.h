// The heap blocks of the host runtime's texts that are too long for a slot, and the word moves
// that store texts and pointers in a slot's payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "large_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define DRUVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRUVO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(DRUVO_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace ssp::druvo::detail {

// Texts up to this length live inside their slot; longer ones have a heap block of their own.
constexpr std::uint32_t kInlineText = 8;

template <typename Word>
Word LoadWord(const char* from) {
  Word w;
  std::memcpy(&w, from, sizeof w);
  return w;
}

template <typename Word>
void StoreWord(char* to, Word w) {
  std::memcpy(to, &w, sizeof w);
}

// Copies n <= kInlineText bytes with two word moves that may overlap, instead of a library
// call: most values are short. Every load comes before the first store, so from and to may
// overlap as with memmove.
void CopyShort(char* to, const char* from, std::uint32_t n) {
  static_assert(kInlineText <= 8, "two 4-byte words cover an inline text");
  if (n >= 4) {
    const auto head = LoadWord<std::uint32_t>(from);
    const auto tail = LoadWord<std::uint32_t>(from + n - 4);
    StoreWord(to, head);
    StoreWord(to + n - 4, tail);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Heap blocks for texts too long for a slot. Those of up to kLargest bytes, most of them (a
// sentence or a parameter list), take a chunk of 16, 24, 32, 48 or 64 bytes carved from large
// blocks and given back to a stack of free ones of its size: taking and giving one touches neither
// the chunk nor an allocator's bookkeeping, which for a released array's items would be a cache
// miss each. Longer texts use the heap, in a block that starts with the text's length (a slot keeps
// only lengths below 65535). A size's blocks and its stack go back to the system when its last
// chunk is given back: a host program that releases a parse's texts after reading them (the
// language server) gets their memory back for what it does next.
class TextBlocks {
 public:
  static constexpr std::uint32_t kLargest = 64;

  TextBlocks() = default;
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;

  // Frees every block; only when no value holds a chunk.
  void Clear() { sizes_ = MakeSizes(); }

  // The bytes of the blocks that chunks are carved from, and of their stacks of free chunks.
  std::size_t PoolBytes() const {
    std::size_t bytes = 0;
    for (const Size& size : sizes_) bytes += size.BlockBytes() + size.capacity * sizeof(char*);
    return bytes;
  }

  char* Take(std::uint32_t length) {
    if (length > kLargest) {
      char* block = static_cast<char*>(AllocateLarge(HeapSize(length)));
      StoreWord(block, length);
      return block + kLengthHeader;
    }
    Size& size = sizes_[SizeOf(length)];
    char* chunk = size.Take();
    Open(chunk, length, size.chunk);
    return chunk;
  }

  // Never allocates: the stack has room for every chunk carved.
  void Give(char* text, std::uint32_t length) noexcept {
    if (length > kLargest) {
      FreeLarge(text - kLengthHeader);
      return;
    }
    Size& size = sizes_[SizeOf(length)];
    Close(text, size.chunk);
    size.Give(text);
  }

  // The length of a text longer than kLargest, kept before its bytes.
  static std::uint32_t LongLength(const char* text) {
    return LoadWord<std::uint32_t>(text - kLengthHeader);
  }

 private:
  static constexpr std::size_t kBlock = kHugePage;
  // A size's first block is small: a program that takes and gives back one text at a time
  // carves it and frees it each time, which costs a small allocation, not a mapping.
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLengthHeader = 8;  // keeps the text 8-aligned

  // A long text's block: a script-sized one in whole huge pages.
  static std::size_t HeapSize(std::uint32_t length) {
    const std::size_t size = kLengthHeader + length;
    return size < kHugePage ? size : (size + kHugePage - 1) / kHugePage * kHugePage;
  }

  static constexpr std::uint32_t kChunks[] = {16, 24, 32, 48, kLargest};
  static constexpr std::size_t kSizes = std::size(kChunks);

  // The smallest chunk size that holds length bytes, looked up by the length's eighth: every
  // chunk size is a multiple of 8.
  static std::size_t SizeOf(std::uint32_t length) { return kSizeOfEighth[(length - 1) / 8]; }
  static constexpr std::array<std::uint8_t, kLargest / 8> kSizeOfEighth = [] {
    std::array<std::uint8_t, kLargest / 8> table{};
    std::uint8_t size = 0;
    for (std::uint32_t eighth = 0; eighth < table.size(); ++eighth) {
      while (kChunks[size] < (eighth + 1) * 8) ++size;
      table[eighth] = size;
    }
    return table;
  }();

  // The chunks of one size.
  struct Size {
    std::uint32_t chunk = 0;
    std::vector<std::unique_ptr<char[], LargeDeleter>> blocks;
    // The free chunks, a stack with room for every chunk carved, so that giving one back is a
    // store: it never grows there, and no growing path sits in the release of every value.
    std::unique_ptr<char*[]> free;
    std::size_t free_count = 0;
    std::size_t capacity = 0;  // chunks that the blocks hold, and room in free
    std::size_t taken = 0;     // chunks that hold a text
    char* next = nullptr;
    char* end = nullptr;

    char* Take() {
      char* c;
      if (free_count != 0) {
        c = free[--free_count];
      } else {
        if (static_cast<std::size_t>(end - next) < chunk) AddBlock();
        c = next;
        next += chunk;
      }
      ++taken;  // counted once the chunk is out: a block that could not be added takes none
      return c;
    }
    void Give(char* c) noexcept {
      free[free_count++] = c;
      if (--taken == 0) FreeBlocks();
    }

    std::size_t BlockBytes() const {
      return blocks.empty() ? 0 : kFirstBlock + (blocks.size() - 1) * kBlock;
    }

    [[gnu::noinline]] void AddBlock() {
      const std::size_t bytes = blocks.empty() ? kFirstBlock : kBlock;
      auto grown = std::make_unique_for_overwrite<char*[]>(capacity + bytes / chunk);
      std::copy_n(free.get(), free_count, grown.get());
      // The second block too in pages of the usual size, touched as chunks are carved: a
      // small script's texts cost what they hold, not a huge page for each size.
      blocks.emplace_back(static_cast<char*>(AllocateLarge(bytes, blocks.size() >= 2)));
      free = std::move(grown);
      capacity += bytes / chunk;
      next = blocks.back().get();
      end = next + bytes;
    }

    [[gnu::noinline]] void FreeBlocks() noexcept {
      blocks.clear();
      free.reset();
      free_count = 0;
      capacity = 0;
      next = end = nullptr;
    }
  };

  // Under AddressSanitizer only a chunk's text may be read or written, as with a heap block of
  // the text's size.
#if defined(DRUVO_ADDRESS_SANITIZER)
  static void Open(char* chunk, std::uint32_t length, std::uint32_t size) {
    __asan_unpoison_memory_region(chunk, length);
    __asan_poison_memory_region(chunk + length, size - length);
  }
  static void Close(char* chunk, std::uint32_t size) { __asan_poison_memory_region(chunk, size); }
#else
  static void Open(char*, std::uint32_t, std::uint32_t) {}
  static void Close(char*, std::uint32_t) {}
#endif

  std::array<Size, kSizes> sizes_ = MakeSizes();

  static std::array<Size, kSizes> MakeSizes() {
    std::array<Size, kSizes> sizes;
    for (std::size_t i = 0; i < kSizes; ++i) sizes[i].chunk = kChunks[i];
    return sizes;
  }
};

}  // namespace ssp::druvo::detail
