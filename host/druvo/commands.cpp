// The host runtime's command registry and the calls of registered commands.
#include <string_view>
#include <vector>

#include "druvo_host.h"
#include "host_fail.h"
#include "off_alignment_call.h"
#include "runtime_internal.h"

namespace ssp::druvo {
namespace {

using detail::Fail;

// Keeps the registered commands and a stack of running calls in one global Registry. Call looks a
// command up by name, pushes an entry with a fresh id and gives its handler only that id. The
// handler then fetches its arguments through GetFuncArg, which finds the entry by id, so the entry
// has to stay on the stack for as long as the handler runs.
struct ActiveCall {
  druvo_call id;
  const std::vector<druvo_value>* args;
};

struct Registry {
  std::vector<Command> commands;
  std::vector<ActiveCall> calls;
  druvo_call next_call = 1;
};

Registry g_registry;
inline Registry& TheRegistry() { return g_registry; }

Command* FindCommand(std::string_view name) {
  for (auto& c : TheRegistry().commands)
    if (c.name == name) return &c;
  return nullptr;
}

void FailIfTagTaken(std::int32_t tag) {
  for (const auto& c : TheRegistry().commands)
    if (c.tag == tag) Fail("tag ", tag, " is taken by ", c.name);
}

}  // namespace

std::vector<Command> Commands() { return TheRegistry().commands; }
void ClearCommands() { TheRegistry().commands.clear(); }

druvo_value Call(std::string_view name, const std::vector<druvo_value>& args) {
  Registry& r = TheRegistry();
  const Command* command = FindCommand(name);
  if (command == nullptr) Fail("no command named ", name);
  for (druvo_value arg : args)
    if (arg != 0) detail::CheckLive(arg);  // 0 passes no value
  // Copied out before the call: the handler may register commands, and when the vector grows,
  // command would dangle.
  const druvo_handler handler = command->handler;
  const druvo_call id = r.next_call++;
  r.calls.push_back({id, &args});
  druvo_value result = 0;
  try {
    // LimitError is caught first, since it is a std::exception too and would otherwise become a
    // ScriptError. Each way out pops the entry, or CallRunning would stay true.
    result = CallPlugin(handler, id);
  } catch (const LimitError&) {
    r.calls.pop_back();
    throw;
  } catch (const std::exception& e) {
    r.calls.pop_back();
    throw ScriptError(e.what());
  } catch (...) {
    r.calls.pop_back();
    throw ScriptError("unknown exception");
  }
  r.calls.pop_back();
  if (result != 0 && !detail::IsLiveAndFree(result))
    Fail("command ", name, " returned a value that is not its own");
  return result;
}

namespace detail {

bool CallRunning() { return !TheRegistry().calls.empty(); }

std::int32_t CheckTag(std::int32_t tag) {
  FailIfTagTaken(tag);
  return 0;
}

std::int32_t AddFunction(const char* name, const char* definition, druvo_handler handler,
                         std::int32_t tag) {
  if (name == nullptr || definition == nullptr || handler == nullptr)
    Fail("ruvo_addFunction needs a name, a definition and a handler");
  if (FindCommand(name) != nullptr) Fail("command ", name, " is already registered");
  FailIfTagTaken(tag);
  TheRegistry().commands.push_back({name, definition, tag, handler});
  return 0;
}

druvo_value GetFuncArg(druvo_call call, std::int32_t index) {
  // Newest first, so the innermost call is met at once; an outer call that is still running is
  // found further down.
  for (auto it = TheRegistry().calls.rbegin(); it != TheRegistry().calls.rend(); ++it) {
    if (it->id != call) continue;
    // With two arguments, indexes 0 and 1 pass, while -1 and 2 raise.
    if (index < 0 || static_cast<std::size_t>(index) >= it->args->size())
      Fail("call has no argument ", index);
    return (*it->args)[static_cast<std::size_t>(index)];
  }
  Fail("call handle ", call, " is not running");
}

}  // namespace detail
}  // namespace ssp::druvo
