// The host runtime's values. They live in a slot map: a handle is a slot's index and a
// generation, so a handle whose value was released stays detectably dead, and finding a value is
// two loads and one compare.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "druvo_host.h"
#include "host_fail.h"
#include "large_blocks.h"
#include "runtime_internal.h"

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

namespace druvo {
namespace {

using detail::Fail;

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
// only lengths below 65535). Chunks stay with the pool until it is reset.
class TextBlocks {
 public:
  static constexpr std::uint32_t kLargest = 64;

  TextBlocks() = default;
  TextBlocks(const TextBlocks&) = delete;
  TextBlocks& operator=(const TextBlocks&) = delete;

  // Frees every block; only when no value holds a chunk.
  void Clear() { sizes_ = MakeSizes(); }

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
    char* next = nullptr;
    char* end = nullptr;

    char* Take() {
      if (free_count != 0) return free[--free_count];
      if (static_cast<std::size_t>(end - next) < chunk) AddBlock();
      char* c = next;
      next += chunk;
      return c;
    }
    void Give(char* c) noexcept { free[free_count++] = c; }

    [[gnu::noinline]] void AddBlock() {
      auto grown = std::make_unique_for_overwrite<char*[]>((blocks.size() + 1) * (kBlock / chunk));
      std::copy_n(free.get(), free_count, grown.get());
      blocks.emplace_back(static_cast<char*>(AllocateLarge(kBlock)));
      free = std::move(grown);
      next = blocks.back().get();
      end = next + kBlock;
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

// Declared before the values, whose texts it holds, so that it is destroyed after them.
TextBlocks g_text_blocks;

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
  // Keeps the list's capacity, so that an array refilled in place does not grow again.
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

  void clear() { size_ = 0; }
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
  using Chunk = std::unique_ptr<Slot[], LargeDeleter>;

  // Slots are trivial: their bytes are set when they are given out.
  static Chunk NewChunk() {
    return Chunk(static_cast<Slot*>(AllocateLarge(kChunk * sizeof(Slot))));
  }

  Slot& At(std::uint32_t index) { return chunks_[index >> kChunkBits][index & (kChunk - 1)]; }

  [[gnu::noinline]] void AddChunk() { chunks_.push_back(NewChunk()); }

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
    chunks.push_back(NewChunk());
    chunks[0][0] = Slot{};
    return chunks;
  }
};

// Every value, with the lists that arrays and groups hold.
struct ValueStore {
  SlotMap slots;
  Pool<Items> arrays;
  Pool<Members> groups;
};

ValueStore g_store;
inline ValueStore& R() { return g_store; }

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Nothing:
      return "nothing";
    case Kind::Integer:
      return "an integer";
    case Kind::String:
      return "a string";
    case Kind::Array:
      return "an array";
    case Kind::Group:
      return "a group";
  }
  return "?";
}

// The slot of a live handle, or null.
Slot* Find(druvo_value h) { return R().slots.Find(h); }

Slot& Live(druvo_value h) {
  Slot* s = Find(h);
  if (s == nullptr) Fail("value handle ", h, " is not live");
  return *s;
}

// The slot of a handle known to be live.
Slot& SlotOf(druvo_value h) { return R().slots[h]; }

Slot& LiveOfKind(druvo_value h, Kind kind) {
  Slot& s = Live(h);
  if (s.kind != kind) Fail("value ", h, " is ", KindName(s.kind), ", not ", KindName(kind));
  return s;
}

static_assert(kMaxValues == SlotMap::kIndexMask, "every index but 0 can hold a value");
std::size_t g_value_limit = kMaxValues;

// A new value of kind with nothing in it; an array or a group gets its list from NewHolder.
druvo_value Allocate(Kind kind) {
  ValueStore& r = R();
  if (r.slots.Live() >= g_value_limit) [[unlikely]]
    detail::FailWith<LimitError>("too many values: the script needs more than ", g_value_limit,
                                 " values at once, the most the host holds");
  const druvo_value h = r.slots.Take(kind);
  if (h == 0) Fail("no value handles left");
  return h;
}

// A new empty array or group.
template <typename List>
druvo_value NewHolder(Kind kind, Pool<List>& pool) {
  List* list = pool.Take();
  druvo_value h;
  try {
    h = Allocate(kind);
  } catch (...) {
    pool.Give(list);
    throw;
  }
  R().slots[h].SetHolds(list);
  return h;
}

// Only arrays and groups hold other values.
bool HoldsValues(Kind kind) { return kind == Kind::Array || kind == Kind::Group; }

Items& ItemsOf(const Slot& s) { return *s.Holds<Items>(); }
Members& MembersOf(const Slot& s) { return *s.Holds<Members>(); }

// Lets go of what a value that holds no others holds: it becomes nothing.
void Clear(Slot& s) {
  s.FreeText();  // first: the integer below shares the heap pointer's bytes
  s.kind = Kind::Nothing;
  s.SetInteger(0);
}

// Clears the slot s of handle h and frees it: h is dead.
void Kill(Slot& s, druvo_value h) {
  s.FreeText();
  R().slots.Give(s, h);
}

// Empties the slot s of handle h; when kill is set, the slot becomes free and h dead.
void Reset(Slot& s, druvo_value h, bool kill) {
  if (!kill) return Clear(s);
  Kill(s, h);
}

using EmptyWork = std::vector<std::pair<druvo_value, bool>>;

// Kills the items of an array that hold no other values, and puts the arrays and groups among
// them on the work list, in a second pass, as they are rare.
void ReleaseItems(const Items& items, EmptyWork& work) {
  ValueStore& r = R();
  std::size_t killed = 0;
  for (const druvo_value item : items) {
    Slot& s = r.slots[item];
    if (HoldsValues(s.kind)) continue;
    Kill(s, item);
    ++killed;
  }
  if (killed == items.size()) return;
  for (const druvo_value item : items)
    if (r.slots.Find(item) != nullptr) work.emplace_back(item, true);
}

// Releases what the values hold and, when kill is set, the values themselves; owned values
// inside them die with them. Works through a list instead of recursing, for deep nesting.
void Empty(druvo_value first, bool kill_first) {
  ValueStore& r = R();
  Slot& top = SlotOf(first);
  if (!HoldsValues(top.kind)) {
    Reset(top, first, kill_first);
    return;
  }
  EmptyWork work{{first, kill_first}};
  while (!work.empty()) {
    const auto [h, kill] = work.back();
    work.pop_back();
    Slot& s = SlotOf(h);
    if (s.kind == Kind::Array) {
      ReleaseItems(ItemsOf(s), work);
      r.arrays.Give(&ItemsOf(s));
    } else if (s.kind == Kind::Group) {
      // Values that hold no others die at once; only arrays and groups go through the list.
      for (const auto& member : MembersOf(s)) {
        Slot& m = SlotOf(member.second);
        if (HoldsValues(m.kind))
          work.emplace_back(member.second, true);
        else
          Reset(m, member.second, true);
      }
      r.groups.Give(&MembersOf(s));
    }
    Reset(s, h, kill);
  }
}

std::int32_t ParseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{1} << 32) break;
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string TextOf(druvo_value h) {
  const Slot& s = Live(h);
  switch (s.kind) {
    case Kind::Nothing:
      return {};
    case Kind::Integer:
      return std::to_string(s.Integer());
    case Kind::String:
      return std::string(s.Text());
    default:
      Fail("value ", h, " is ", KindName(s.kind), ", not a text");
  }
}

// The slot of a live handle made ready for a text: an array or a group lets go of what it holds.
[[gnu::noinline]] Slot& ClearedForText(druvo_value h) {
  Live(h);
  Empty(h, false);
  return SlotOf(h);
}

void StoreText(druvo_value h, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    Fail("text too long for a value");
  Slot* s = Find(h);
  if (s == nullptr || HoldsValues(s->kind)) s = &ClearedForText(h);
  s->kind = Kind::String;
  s->SetText(text);
}

// Appends item to array after every check: the handles, the kinds, ownership, and that an array
// or group does not end up inside itself.
[[gnu::noinline]] void AddChecked(druvo_value array, druvo_value item) {
  const Slot& a = LiveOfKind(array, Kind::Array);
  Slot& s = Live(item);
  if (s.owner != 0) Fail("value ", item, " is owned by another value");
  if (HoldsValues(s.kind))
    for (druvo_value p = array; p != 0; p = SlotOf(p).owner)
      if (p == item) Fail("value ", item, " would contain itself");
  ItemsOf(a).push_back(item);
  s.owner = array;
}

}  // namespace

druvo_value NewNothing() { return Allocate(Kind::Nothing); }

druvo_value NewInt(std::int32_t value) {
  const druvo_value h = Allocate(Kind::Integer);
  SlotOf(h).SetInteger(value);
  return h;
}

druvo_value NewString(std::string_view bytes) {
  const druvo_value h = Allocate(Kind::Nothing);
  StoreText(h, bytes);
  return h;
}

druvo_value NewArray() { return NewHolder(Kind::Array, R().arrays); }
druvo_value NewGroup() { return NewHolder(Kind::Group, R().groups); }

druvo_value AddMember(druvo_value group, std::string_view name) {
  LiveOfKind(group, Kind::Group);
  if (FindMember(group, name) != 0) Fail("group already has a member of that name");
  const druvo_value member = Allocate(Kind::Nothing);
  SlotOf(member).owner = group;
  MembersOf(SlotOf(group)).emplace_back(std::string(name), member);
  return member;
}

void Release(druvo_value value) {
  if (Live(value).owner != 0) Fail("value ", value, " is owned by another value");
  Empty(value, true);
}

bool IsLive(druvo_value value) { return Find(value) != nullptr; }

Kind KindOf(druvo_value value) { return Live(value).kind; }
std::int32_t IntOf(druvo_value value) { return LiveOfKind(value, Kind::Integer).Integer(); }
std::string BytesOf(druvo_value value) { return TextOf(value); }

std::size_t ArrayLength(druvo_value array) {
  return ItemsOf(LiveOfKind(array, Kind::Array)).size();
}

std::vector<druvo_value> ArrayItems(druvo_value array) {
  const Items& items = ItemsOf(LiveOfKind(array, Kind::Array));
  return {items.begin(), items.end()};
}

std::span<const druvo_value> ArrayView(druvo_value array) {
  const Items& items = ItemsOf(LiveOfKind(array, Kind::Array));
  return {items.data(), items.size()};
}

std::string_view StringView(druvo_value string) { return LiveOfKind(string, Kind::String).Text(); }

druvo_value FindMember(druvo_value group, std::string_view name) {
  for (const auto& [member_name, handle] : MembersOf(LiveOfKind(group, Kind::Group)))
    if (member_name == name) return handle;
  return 0;
}

std::size_t LiveValueCount() { return R().slots.Live(); }

std::size_t ValueLimit() { return g_value_limit; }
void SetValueLimit(std::size_t limit) { g_value_limit = std::min(limit, kMaxValues); }

void ResetValues() {
  ValueStore& r = R();
  if (detail::CallRunning()) Fail("values cannot be reset while a command runs");
  r.slots = SlotMap();
  g_text_blocks.Clear();  // every text was given back with its value
  r.arrays = {};
  r.groups = {};
}

namespace detail {

std::int32_t VarToStr(druvo_value value, char* buffer, std::int32_t size) {
  static const Slot kNoValue{};  // handle 0 reads as nothing
  const Slot& s = value == 0 ? kNoValue : Live(value);
  const std::string converted =
      s.kind == Kind::String || value == 0 ? std::string() : TextOf(value);
  const std::string_view text = s.kind == Kind::String ? s.Text() : converted;
  if (buffer != nullptr && size >= 0) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(text.size());
}

std::int32_t VarToInt(druvo_value value) {
  if (value == 0) return 0;  // no value reads as 0
  const Slot& s = Live(value);
  switch (s.kind) {
    case Kind::Nothing:
      return 0;
    case Kind::Integer:
      return s.Integer();
    case Kind::String:
      return ParseInt(s.Text());
    default:
      Fail("value ", value, " is ", KindName(s.kind), ", not an integer");
  }
}

[[gnu::noinline]] druvo_value NewStringOfC(const char* text) { return NewString(text); }

druvo_value VarNew(const char* text) {
  // A value with nothing in it is what a plug-in makes before filling it: that case is kept free
  // of calls, and a text goes out of line.
  if (text != nullptr) return NewStringOfC(text);
  return NewNothing();
}

void IntToVar(std::int32_t integer, druvo_value value) {
  Live(value);
  Empty(value, false);
  Slot& s = SlotOf(value);
  s.kind = Kind::Integer;
  s.SetInteger(integer);
}

void StrToVar(const char* text, druvo_value value) {
  if (text == nullptr) Fail("ruvo_str2var needs a text");
  StoreText(value, text);
}

// Every case of ruvo_bin2var, with all its checks.
[[gnu::noinline]] void BinToVarChecked(const void* bytes, std::int32_t length, druvo_value value) {
  if (length < 0 || (bytes == nullptr && length > 0)) Fail("ruvo_bin2var needs bytes and a length");
  StoreText(value,
            std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

void BinToVar(const void* bytes, std::int32_t length, druvo_value value) {
  Slot* s = Find(value);
  // The common case, a short text into a live plain value that holds no heap text, is copied
  // here without a call; every other case takes the checked path.
  if (bytes == nullptr || static_cast<std::uint32_t>(length) > kInlineText || s == nullptr ||
      HoldsValues(s->kind) || s->TextOnHeap())
    return BinToVarChecked(bytes, length, value);
  s->kind = Kind::String;
  CopyShort(s->payload, static_cast<const char*>(bytes), static_cast<std::uint32_t>(length));
  s->short_length = static_cast<std::uint16_t>(length);
}

druvo_value GroupFindMember(druvo_value group, const char* name) {
  if (name == nullptr) Fail("ruvo_group_findMember needs a name");
  return FindMember(group, name);
}

void VarFree(druvo_value value) {
  Live(value);
  Empty(value, false);
}

void AryCreate(druvo_value value) {
  Live(value);
  Empty(value, false);
  Items* items = R().arrays.Take();
  Slot& s = SlotOf(value);
  s.kind = Kind::Array;
  s.SetHolds(items);
}

void AryAdd(druvo_value array, druvo_value item) {
  const Slot* a = Find(array);
  Slot* s = Find(item);
  // The common case, a plain value that nothing owns yet appended to an array with room left,
  // needs no walk up the owners and no call; every other case takes the checked path.
  if (a == nullptr || a->kind != Kind::Array || s == nullptr || s->owner != 0 ||
      HoldsValues(s->kind))
    return AddChecked(array, item);
  Items& items = ItemsOf(*a);
  if (items.size() == items.capacity()) return AddChecked(array, item);
  items.push_back(item);
  s->owner = array;
}

druvo_value AryGet(druvo_value array, std::int32_t index) {
  const auto& items = ItemsOf(LiveOfKind(array, Kind::Array));
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return 0;
  return items[static_cast<std::size_t>(index)];
}

void CheckLive(druvo_value value) { Live(value); }

bool IsLiveAndFree(druvo_value value) {
  const Slot* s = Find(value);
  return s != nullptr && s->owner == 0;
}

}  // namespace detail
}  // namespace druvo
