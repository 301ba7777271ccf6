// The slot map of the host runtime's values: a handle is a slot's index and a generation, so a
// handle whose value was released stays detectably dead, and finding a value is two loads and one
// compare. With it, the item lists of arrays and the member lists of groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "druvo_host.h"
#include "large_blocks.h"
#include "runtime_internal.h"
#include "text_blocks.h"

namespace ssp::druvo::detail {

// The blocks of every long text. values.cpp defines it before the values, whose texts it holds,
// so that it is destroyed after them.
extern TextBlocks g_text_blocks;

// One value in 16 bytes. The payload holds a String's bytes when they fit, otherwise the
// pointer to their heap block; an Integer's value, or the pointer to an Array's or Group's list,
// is there too: only Strings have a length other than 0, so the two never meet.
struct Slot {
  druvo_value owner = 0;  // the array or group that took the value over
  // kLive while the slot holds a value, and the generation of the handle it holds or last held.
  std::uint8_t state = 0;
  Kind kind = Kind::Nothing;
  // A String's length, or kLongText for one of 65535 bytes or more, whose heap block keeps it.
  std::uint16_t short_length = 0;
  char payload[kInlineText] = {};

  static constexpr std::uint8_t kLive = 0x80;
  static constexpr std::uint16_t kLongText = 0xFFFF;

  bool IsLive() const { return (state & kLive) != 0; }
  std::uint32_t Generation() const { return state & (kLive - 1u); }

  std::int32_t Integer() const { return LoadWord<std::int32_t>(payload); }
  void SetInteger(std::int32_t value) { StoreWord(payload, value); }
  template <typename List>
  List* Holds() const {
    return LoadWord<List*>(payload);
  }
  template <typename List>
  void SetHolds(List* list) {
    StoreWord(payload, list);
  }

  // A free slot keeps, where a live one keeps its pointer, the index of the next free slot.
  std::uint32_t NextFree() const { return LoadWord<std::uint32_t>(payload); }
  void SetNextFree(std::uint32_t index) { StoreWord(payload, index); }

  bool TextOnHeap() const { return short_length > kInlineText; }
  char* HeapText() const { return LoadWord<char*>(payload); }
  std::uint32_t Length() const {
    return short_length != kLongText ? short_length : TextBlocks::LongLength(HeapText());
  }
  const char* TextData() const { return TextOnHeap() ? HeapText() : payload; }
  std::string_view Text() const { return {TextData(), Length()}; }
  void FreeText() {
    if (TextOnHeap()) g_text_blocks.Give(HeapText(), Length());
    short_length = 0;
  }
  void SetText(std::string_view text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    if (n > kInlineText) {
      char* data = g_text_blocks.Take(n);
      std::memcpy(data, text.data(), n);
      FreeText();
      StoreWord(payload, data);
    } else {
      // The copy below overwrites the pointer, and with it a long text's length.
      const bool on_heap = TextOnHeap();
      char* old = on_heap ? HeapText() : nullptr;
      const std::uint32_t old_length = on_heap ? Length() : 0;
      CopyShort(payload, text.data(), n);
      if (on_heap) g_text_blocks.Give(old, old_length);
    }
    short_length = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, kLongText));
  }
};
static_assert(sizeof(Slot) == 16 && offsetof(Slot, payload) == 8,
              "the heap pointer 8-aligned in a slot, and so in every slot of a chunk");
static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>,
              "slots are made and cleared bit for bit");

// Item lists of arrays or member lists of groups, reused through a free list. A list stays at
// its address while the pool grows, so that a slot can hold the pointer to it.
template <typename List>
class Pool {
 public:
  List* Take() {
    if (!free_.empty()) {
      List* list = free_.back();
      free_.pop_back();
      return list;
    }
    free_.reserve(lists_.size() + 1);  // so that giving the list back never allocates
    lists_.push_back(std::make_unique<List>());
    return lists_.back().get();
  }
  // A short list keeps its capacity, so that an array refilled in place does not grow again.
  void Give(List* list) noexcept {
    list->clear();
    free_.push_back(list);
  }

 private:
  std::vector<std::unique_ptr<List>> lists_;
  std::vector<List*> free_;
};

// An array's items. A long list grows without copying and never has its old and new storage
// resident at once (ResizeGrowing).
class Items {
 public:
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  ~Items() { FreeGrowing(data_, capacity_ * sizeof(druvo_value)); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  const druvo_value* data() const { return data_; }
  const druvo_value* begin() const { return data_; }
  const druvo_value* end() const { return data_ + size_; }
  druvo_value operator[](std::size_t i) const { return data_[i]; }

  // Empties the list. Storage of a script's size (from kHugePage on) goes back to the system:
  // kept, it would stay resident from one parse to the next, after a host program has released
  // the items it read; growing again moves pages instead of copying them.
  void clear() {
    size_ = 0;
    if (capacity_ * sizeof(druvo_value) < kHugePage) return;
    FreeGrowing(data_, capacity_ * sizeof(druvo_value));
    data_ = nullptr;
    capacity_ = 0;
  }
  void push_back(druvo_value item) {
    if (size_ == capacity_) Grow();
    data_[size_++] = item;
  }

 private:
  [[gnu::noinline]] void Grow() {
    const std::size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(druvo_value))
      throw std::bad_alloc();
    void* grown =
        ResizeGrowing(data_, capacity_ * sizeof(druvo_value), capacity * sizeof(druvo_value));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<druvo_value*>(grown);
    capacity_ = capacity;
  }

  druvo_value* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
using Members = std::vector<std::pair<std::string, druvo_value>>;

// The slots: a slot map. A handle holds a slot's index in its low kIndexBits bits and a
// generation above them. A slot's generation goes up each time it is given out again, so the
// handle of a released value stays dead until its slot has been reused kGenerations times;
// released slots are reused oldest first (a queue threaded through the free slots), which puts
// that as far off as it can be. The slots stay dense, at about the number of live values, in
// chunks that never move: growing adds a chunk and copies or clears nothing else. Slot 0 is
// never given out, so handle 0 is no value.
class SlotMap {
 public:
  static constexpr unsigned kIndexBits = 26;
  static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
  static constexpr std::uint32_t kGenerations = 1u << (32 - kIndexBits);
  static_assert(kGenerations - 1 < Slot::kLive, "a slot's state holds every generation");

  SlotMap() = default;
  SlotMap(const SlotMap&) = delete;
  SlotMap& operator=(const SlotMap&) = delete;
  SlotMap& operator=(SlotMap&& other) noexcept {
    FreeTexts();
    chunks_ = std::move(other.chunks_);
    used_ = std::exchange(other.used_, 1);
    live_ = std::exchange(other.live_, 0);
    free_head_ = std::exchange(other.free_head_, 0);
    free_tail_ = std::exchange(other.free_tail_, 0);
    return *this;
  }
  ~SlotMap() { FreeTexts(); }

  // The live slot of handle h, or null.
  Slot* Find(druvo_value h) {
    const std::uint32_t index = h & kIndexMask;
    if (index - 1 >= used_ - 1) return nullptr;  // index 0, or one never given out
    Slot& s = At(index);
    return s.state == (Slot::kLive | h >> kIndexBits) ? &s : nullptr;
  }
  // The slot of a handle known to be live.
  Slot& operator[](druvo_value h) { return At(h & kIndexMask); }
  std::size_t Live() const { return live_; }

  // A cleared slot of kind with a new handle; 0 when every index is in use.
  druvo_value Take(Kind kind) {
    std::uint32_t index, generation = 0;
    if (free_head_ != 0) {
      index = free_head_;
      const Slot& s = At(index);
      free_head_ = s.NextFree();
      if (free_head_ == 0) free_tail_ = 0;
      generation = (s.Generation() + 1) % kGenerations;
    } else {
      if (used_ > kIndexMask) return 0;
      if (used_ % kChunk == 0) AddChunk();
      index = used_++;
    }
    Slot& s = At(index);
    s = Slot{};
    s.state = static_cast<std::uint8_t>(Slot::kLive | generation);
    s.kind = kind;
    ++live_;
    return generation << kIndexBits | index;
  }

  // Frees the slot s of handle h, whose value let go of everything: h is dead from now on.
  void Give(Slot& s, druvo_value h) {
    const std::uint32_t index = h & kIndexMask;
    const std::uint8_t generation = static_cast<std::uint8_t>(s.Generation());
    s = Slot{};
    s.state = generation;
    --live_;
    if (free_tail_ != 0)
      At(free_tail_).SetNextFree(index);
    else
      free_head_ = index;
    free_tail_ = index;
  }

 private:
  static constexpr unsigned kChunkBits = 18;
  static constexpr std::uint32_t kChunk = 1u << kChunkBits;  // 4 MiB of slots: 2 huge pages
  static_assert(kChunk * sizeof(Slot) % kHugePage == 0);
  // The first chunks are in pages of the usual size, touched as slots are given out, so that a
  // program of few values (or a script of under half a million) holds only the slots it uses;
  // huge pages pay from there on.
  static constexpr std::size_t kChunksInSmallPages = 2;
  using Chunk = std::unique_ptr<Slot[], LargeDeleter>;

  // Slots are trivial: their bytes are set when they are given out.
  static Chunk NewChunk(bool huge_pages) {
    return Chunk(static_cast<Slot*>(AllocateLarge(kChunk * sizeof(Slot), huge_pages)));
  }

  Slot& At(std::uint32_t index) { return chunks_[index >> kChunkBits][index & (kChunk - 1)]; }

  [[gnu::noinline]] void AddChunk() {
    chunks_.push_back(NewChunk(chunks_.size() >= kChunksInSmallPages));
  }

  // Visits the slots only up to the last live one: when every value is gone, as when a host
  // program has released them before it ends, there is nothing to read.
  void FreeTexts() {
    std::size_t left = live_;
    for (std::uint32_t i = 1; left > 0 && i < used_; ++i) {
      if (!At(i).IsLive()) continue;
      At(i).FreeText();
      --left;
    }
  }

  std::vector<Chunk> chunks_ = Chunk0();
  std::uint32_t used_ = 1;  // indexes below it have been given out; slot 0 is never
  std::size_t live_ = 0;    // slots that hold a value
  std::uint32_t free_head_ = 0, free_tail_ = 0;

  static std::vector<Chunk> Chunk0() {
    std::vector<Chunk> chunks;
    chunks.push_back(NewChunk(false));
    chunks[0][0] = Slot{};
    return chunks;
  }
};

}  // namespace ssp::druvo::detail
