// The host runtime's values: what each kind of value means and the functions over them, on the
// slot map of slot_map.h.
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
#include "runtime_internal.h"
#include "slot_map.h"
#include "text_blocks.h"

namespace ssp::druvo {
namespace detail {

// Declared before the values, whose texts it holds, so that it is destroyed after them.
TextBlocks g_text_blocks;

}  // namespace detail

namespace {

using detail::Fail;
using detail::g_text_blocks;
using detail::Items;
using detail::Members;
using detail::Pool;
using detail::Slot;
using detail::SlotMap;

// Every value, with the lists that arrays and groups hold.
struct ValueStore {
  SlotMap slots;
  Pool<Items> arrays;
  Pool<Members> groups;
};

ValueStore g_store;
inline ValueStore& Store() { return g_store; }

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
Slot* Find(druvo_value h) { return Store().slots.Find(h); }

Slot& Live(druvo_value h) {
  Slot* s = Find(h);
  if (s == nullptr) Fail("value handle ", h, " is not live");
  return *s;
}

// The slot of a handle known to be live.
Slot& SlotOf(druvo_value h) { return Store().slots[h]; }

Slot& LiveOfKind(druvo_value h, Kind kind) {
  Slot& s = Live(h);
  if (s.kind != kind) Fail("value ", h, " is ", KindName(s.kind), ", not ", KindName(kind));
  return s;
}

static_assert(kMaxValues == SlotMap::kIndexMask, "every index but 0 can hold a value");
std::size_t g_value_limit = kMaxValues;

// A new value of kind with nothing in it; an array or a group gets its list from NewHolder.
druvo_value Allocate(Kind kind) {
  ValueStore& r = Store();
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
  Store().slots[h].SetHolds(list);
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
  Store().slots.Give(s, h);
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
  ValueStore& r = Store();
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
  ValueStore& r = Store();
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

druvo_value NewArray() { return NewHolder(Kind::Array, Store().arrays); }
druvo_value NewGroup() { return NewHolder(Kind::Group, Store().groups); }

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

std::size_t LiveValueCount() { return Store().slots.Live(); }

std::size_t TextPoolBytes() { return g_text_blocks.PoolBytes(); }

std::size_t ValueLimit() { return g_value_limit; }
void SetValueLimit(std::size_t limit) { g_value_limit = std::min(limit, kMaxValues); }

void ResetValues() {
  ValueStore& r = Store();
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
  Items* items = Store().arrays.Take();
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
}  // namespace ssp::druvo
