// The host runtime's value model and command registry. A handle is a serial number, given out
// once (until 2^32 handles have been made), so a handle whose value was released stays
// detectably dead; the slots of released values are reused.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "druvo_host.h"

namespace druvo {
namespace {

struct Slot {
  Kind kind = Kind::Nothing;
  bool live = false;
  druvo_value serial = 0;    // the handle of the value in this slot
  druvo_value owner = 0;     // the array or group that took the value over
  std::int32_t integer = 0;  // an Integer's value; for an Array or a Group, its place in a pool
  std::string text;
};

// Item lists of arrays or member lists of groups, reused through a free list.
template <typename T>
struct Pool {
  std::vector<T> entries;
  std::vector<std::int32_t> free;

  std::int32_t Take() {
    if (!free.empty()) {
      const std::int32_t i = free.back();
      free.pop_back();
      return i;
    }
    entries.emplace_back();
    return static_cast<std::int32_t>(entries.size() - 1);
  }
  // Keeps the entry's capacity, so that an array refilled in place does not grow again.
  void Give(std::int32_t i) {
    entries[static_cast<std::size_t>(i)].clear();
    free.push_back(i);
  }
  T& operator[](std::int32_t i) { return entries[static_cast<std::size_t>(i)]; }
};

using Members = std::vector<std::pair<std::string, druvo_value>>;

struct ActiveCall {
  druvo_call id;
  const std::vector<druvo_value>* args;
};

struct Runtime {
  // Slots in chunks of fixed size, so that the table never moves (or doubles) as it grows.
  struct Slots {
    static constexpr std::uint32_t kChunk = 1 << 12;
    std::vector<std::unique_ptr<Slot[]>> chunks;
    std::uint32_t count = 0;

    Slot& operator[](std::uint32_t i) { return chunks[i / kChunk][i % kChunk]; }
    std::uint32_t Add() {
      if (count % kChunk == 0) chunks.push_back(std::make_unique<Slot[]>(kChunk));
      return count++;
    }
  } slots;
  std::vector<std::uint32_t> free_slots;
  // Finds a handle's slot: ring[h & mask] is the slot's index + 1, or 0. A new handle skips
  // numbers whose place is taken, and the ring doubles before it is three quarters full.
  std::vector<std::uint32_t> ring = std::vector<std::uint32_t>(1024, 0);
  druvo_value next_serial = 1;
  Pool<std::vector<druvo_value>> arrays;
  Pool<Members> groups;
  std::size_t live_count = 0;
  std::vector<Command> commands;
  std::vector<ActiveCall> calls;
  druvo_call next_call = 1;
  CallCounts counts;
};

Runtime g_runtime;
inline Runtime& R() { return g_runtime; }

void AppendPiece(std::string& out, std::string_view piece) { out.append(piece); }

template <typename Integer>
  requires std::is_integral_v<Integer>
void AppendPiece(std::string& out, Integer n) {
  out += std::to_string(n);
}

// Raises a host error whose message is the pieces joined. The message is only built here, out of
// line, so that the checks on the value paths cost no string building.
template <typename... Pieces>
[[noreturn]] [[gnu::noinline]] [[gnu::cold]] void Fail(const Pieces&... pieces) {
  std::string message = "druvo: ";
  (AppendPiece(message, pieces), ...);
  throw HostError(message);
}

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
Slot* Find(druvo_value h) {
  Runtime& r = R();
  const std::uint32_t entry = r.ring[h & (r.ring.size() - 1)];
  if (h == 0 || entry == 0) return nullptr;
  Slot& s = r.slots[entry - 1];
  return s.live && s.serial == h ? &s : nullptr;
}

Slot& Live(druvo_value h) {
  Slot* s = Find(h);
  if (s == nullptr) Fail("value handle ", h, " is not live");
  return *s;
}

// The slot of a handle known to be live.
Slot& SlotOf(druvo_value h) { return *Find(h); }

void GrowRing() {
  Runtime& r = R();
  std::vector<std::uint32_t> ring(r.ring.size() * 2, 0);
  for (std::uint32_t i = 0; i < r.slots.count; ++i)
    if (r.slots[i].live) ring[r.slots[i].serial & (ring.size() - 1)] = i + 1;
  r.ring.swap(ring);
}

Slot& LiveOfKind(druvo_value h, Kind kind) {
  Slot& s = Live(h);
  if (s.kind != kind)
    Fail("value ", h, " is ", KindName(s.kind), ", not ", KindName(kind));
  return s;
}

druvo_value Allocate(Kind kind) {
  Runtime& r = R();
  if (r.live_count >= std::numeric_limits<std::uint32_t>::max() / 2) Fail("no value handles left");
  if ((r.live_count + 1) * 4 > r.ring.size() * 3) GrowRing();
  const std::size_t mask = r.ring.size() - 1;
  druvo_value h = r.next_serial++;
  while (h == 0 || r.ring[h & mask] != 0) h = r.next_serial++;
  std::uint32_t index;
  if (r.free_slots.empty()) {
    index = r.slots.Add();
  } else {
    index = r.free_slots.back();
    r.free_slots.pop_back();
  }
  r.ring[h & mask] = index + 1;
  Slot& s = r.slots[index];  // a fresh or released slot: it holds nothing
  s.live = true;
  s.serial = h;
  s.kind = kind;
  if (kind == Kind::Array) s.integer = r.arrays.Take();
  if (kind == Kind::Group) s.integer = r.groups.Take();
  ++r.live_count;
  return h;
}

std::vector<druvo_value>& ItemsOf(const Slot& s) { return R().arrays[s.integer]; }
Members& MembersOf(const Slot& s) { return R().groups[s.integer]; }

void Reset(Slot& s, bool kill) {
  s.kind = Kind::Nothing;
  s.integer = 0;
  // A text held in the string itself is just cleared; a longer one gives its memory back.
  if (s.text.capacity() > std::string().capacity())
    std::string().swap(s.text);
  else
    s.text.clear();
  if (kill) {
    Runtime& r = R();
    std::uint32_t& entry = r.ring[s.serial & (r.ring.size() - 1)];
    r.free_slots.push_back(entry - 1);
    entry = 0;
    s.live = false;
    s.owner = 0;
    s.serial = 0;
    --r.live_count;
  }
}

// Releases what the values hold and, when kill is set, the values themselves; owned values
// inside them die with them. Works through a list instead of recursing, for deep nesting.
void Empty(druvo_value first, bool kill_first) {
  Runtime& r = R();
  Slot& top = SlotOf(first);
  if (top.kind != Kind::Array && top.kind != Kind::Group) {
    Reset(top, kill_first);
    return;
  }
  std::vector<std::pair<druvo_value, bool>> work{{first, kill_first}};
  // Values that hold no others die at once; only arrays and groups go through the list.
  auto release = [&work](druvo_value item) {
    Slot& s = SlotOf(item);
    if (s.kind == Kind::Array || s.kind == Kind::Group)
      work.emplace_back(item, true);
    else
      Reset(s, true);
  };
  while (!work.empty()) {
    const auto [h, kill] = work.back();
    work.pop_back();
    Slot& s = SlotOf(h);
    if (s.kind == Kind::Array) {
      for (druvo_value item : ItemsOf(s)) release(item);
      r.arrays.Give(s.integer);
    } else if (s.kind == Kind::Group) {
      for (const auto& member : MembersOf(s)) release(member.second);
      r.groups.Give(s.integer);
    }
    Reset(s, kill);
  }
}

std::int32_t ParseInt(const std::string& text) {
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
      return std::to_string(s.integer);
    case Kind::String:
      return s.text;
    default:
      Fail("value ", h, " is ", KindName(s.kind), ", not a text");
  }
}

void StoreText(druvo_value h, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    Fail("text too long for a value");
  Slot* s = &Live(h);
  if (s->kind == Kind::Array || s->kind == Kind::Group) {
    Empty(h, false);
    s = &SlotOf(h);
  }
  s->kind = Kind::String;
  s->integer = 0;
  s->text.assign(text);
}

Command* FindCommand(std::string_view name) {
  for (auto& c : R().commands)
    if (c.name == name) return &c;
  return nullptr;
}

void FailIfTagTaken(std::int32_t tag) {
  for (const auto& c : R().commands)
    if (c.tag == tag) Fail("tag ", tag, " is taken by ", c.name);
}

}  // namespace

druvo_value NewNothing() { return Allocate(Kind::Nothing); }

druvo_value NewInt(std::int32_t value) {
  const druvo_value h = Allocate(Kind::Integer);
  SlotOf(h).integer = value;
  return h;
}

druvo_value NewString(std::string_view bytes) {
  const druvo_value h = Allocate(Kind::Nothing);
  StoreText(h, bytes);
  return h;
}

druvo_value NewArray() { return Allocate(Kind::Array); }
druvo_value NewGroup() { return Allocate(Kind::Group); }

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

bool IsLive(druvo_value value) {
  return Find(value) != nullptr;
}

Kind KindOf(druvo_value value) { return Live(value).kind; }
std::int32_t IntOf(druvo_value value) { return LiveOfKind(value, Kind::Integer).integer; }
std::string BytesOf(druvo_value value) { return TextOf(value); }

std::size_t ArrayLength(druvo_value array) { return ItemsOf(LiveOfKind(array, Kind::Array)).size(); }

std::vector<druvo_value> ArrayItems(druvo_value array) {
  return ItemsOf(LiveOfKind(array, Kind::Array));
}

druvo_value FindMember(druvo_value group, std::string_view name) {
  for (const auto& [member_name, handle] : MembersOf(LiveOfKind(group, Kind::Group)))
    if (member_name == name) return handle;
  return 0;
}

std::size_t LiveValueCount() { return R().live_count; }

void ResetValues() {
  Runtime& r = R();
  if (!r.calls.empty()) Fail("values cannot be reset while a command runs");
  r.slots = {};
  r.free_slots = {};
  r.ring.assign(1024, 0);
  r.next_serial = 1;
  r.arrays = {};
  r.groups = {};
  r.live_count = 0;
}

std::vector<Command> Commands() { return R().commands; }
void ClearCommands() { R().commands.clear(); }

druvo_value Call(std::string_view name, const std::vector<druvo_value>& args) {
  Runtime& r = R();
  const Command* command = FindCommand(name);
  if (command == nullptr) Fail("no command named ", name);
  for (druvo_value arg : args)
    if (arg != 0) Live(arg);  // 0 passes no value
  const druvo_handler handler = command->handler;
  const druvo_call id = r.next_call++;
  r.calls.push_back({id, &args});
  druvo_value result = 0;
  try {
    result = handler(id);
  } catch (const std::exception& e) {
    r.calls.pop_back();
    throw ScriptError(e.what());
  } catch (...) {
    r.calls.pop_back();
    throw ScriptError("unknown exception");
  }
  r.calls.pop_back();
  if (result != 0 && (!IsLive(result) || SlotOf(result).owner != 0))
    Fail("command ", name, " returned a value that is not its own");
  return result;
}

const CallCounts& Counts() { return R().counts; }
void ResetCounts() { R().counts = {}; }

}  // namespace druvo

using namespace druvo;

extern "C" {

std::int32_t DRUVO_CALL ruvo_check_tag(std::int32_t tag, std::int32_t) {
  ++R().counts.check_tag;
  FailIfTagTaken(tag);
  return 0;
}

std::int32_t DRUVO_CALL ruvo_addFunction(const char* name, const char* definition,
                                         druvo_handler handler, std::int32_t tag) {
  ++R().counts.addFunction;
  if (name == nullptr || definition == nullptr || handler == nullptr)
    Fail("ruvo_addFunction needs a name, a definition and a handler");
  if (FindCommand(name) != nullptr) Fail("command ", name, " is already registered");
  FailIfTagTaken(tag);
  R().commands.push_back({name, definition, tag, handler});
  return 0;
}

druvo_value DRUVO_CALL ruvo_getFuncArg(druvo_call call, std::int32_t index) {
  ++R().counts.getFuncArg;
  for (auto it = R().calls.rbegin(); it != R().calls.rend(); ++it) {
    if (it->id != call) continue;
    if (index < 0 || static_cast<std::size_t>(index) >= it->args->size())
      Fail("call has no argument ", index);
    return (*it->args)[static_cast<std::size_t>(index)];
  }
  Fail("call handle ", call, " is not running");
}

std::int32_t DRUVO_CALL ruvo_var2str(druvo_value value, char* buffer, std::int32_t size) {
  ++R().counts.var2str;
  static const Slot kNoValue;  // handle 0 reads as nothing
  const Slot& s = value == 0 ? kNoValue : Live(value);
  const std::string converted =
      s.kind == Kind::String || value == 0 ? std::string() : TextOf(value);
  const std::string& text = s.kind == Kind::String ? s.text : converted;
  if (buffer != nullptr && size >= 0) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<std::int32_t>(text.size());
}

std::int32_t DRUVO_CALL ruvo_var2int(druvo_value value) {
  ++R().counts.var2int;
  if (value == 0) return 0;  // no value reads as 0
  const Slot& s = Live(value);
  switch (s.kind) {
    case Kind::Nothing:
      return 0;
    case Kind::Integer:
      return s.integer;
    case Kind::String:
      return ParseInt(s.text);
    default:
      Fail("value ", value, " is ", KindName(s.kind), ", not an integer");
  }
}

druvo_value DRUVO_CALL ruvo_var_new(const char* text) {
  ++R().counts.var_new;
  return text == nullptr ? NewNothing() : NewString(text);
}

void DRUVO_CALL ruvo_int2var(std::int32_t integer, druvo_value value) {
  ++R().counts.int2var;
  Live(value);
  Empty(value, false);
  Slot& s = SlotOf(value);
  s.kind = Kind::Integer;
  s.integer = integer;
}

void DRUVO_CALL ruvo_str2var(const char* text, druvo_value value) {
  ++R().counts.str2var;
  if (text == nullptr) Fail("ruvo_str2var needs a text");
  StoreText(value, text);
}

void DRUVO_CALL ruvo_bin2var(const void* bytes, std::int32_t length, druvo_value value) {
  ++R().counts.bin2var;
  if (length < 0 || (bytes == nullptr && length > 0)) Fail("ruvo_bin2var needs bytes and a length");
  StoreText(value, std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

druvo_value DRUVO_CALL ruvo_group_findMember(druvo_value group, const char* name) {
  ++R().counts.findMember;
  if (name == nullptr) Fail("ruvo_group_findMember needs a name");
  return FindMember(group, name);
}

void DRUVO_CALL ruvo_var_free(druvo_value value) {
  ++R().counts.var_free;
  Live(value);
  Empty(value, false);
}

void DRUVO_CALL ruvo_ary_create(druvo_value value) {
  ++R().counts.ary_create;
  Live(value);
  Empty(value, false);
  Slot& s = SlotOf(value);
  s.kind = Kind::Array;
  s.integer = R().arrays.Take();
}

void DRUVO_CALL ruvo_ary_add(druvo_value array, druvo_value item) {
  ++R().counts.ary_add;
  const Slot& a = LiveOfKind(array, Kind::Array);
  Slot& s = Live(item);
  if (s.owner != 0) Fail("value ", item, " is owned by another value");
  // An array may not end up inside itself; only arrays and groups hold other values.
  if (s.kind == Kind::Array || s.kind == Kind::Group)
    for (druvo_value p = array; p != 0; p = SlotOf(p).owner)
      if (p == item) Fail("value ", item, " would contain itself");
  ItemsOf(a).push_back(item);
  s.owner = array;
}

druvo_value DRUVO_CALL ruvo_ary_get(druvo_value array, std::int32_t index) {
  ++R().counts.ary_get;
  const auto& items = ItemsOf(LiveOfKind(array, Kind::Array));
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return 0;
  return items[static_cast<std::size_t>(index)];
}

}  // extern "C"
