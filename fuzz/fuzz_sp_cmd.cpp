// SP_CMD through the host runtime: a fuzzed sequence of subcommands and argument values, with
// groups that lack members or name unknown objects, values of the wrong kind, dead handles and
// huge parameter numbers. Every call ends in a result or in one of the system's messages, and
// no host value is left behind.
#include <cstring>

#include "druvo_host.h"
#include "druvo_import_types.h"
#include "engine_messages.h"
#include "fuzz_input.h"
#include "sp_cmd_contract.h"

extern "C" void RUVO_CALL ImportRuvoFunction();

namespace {

using ssp::sp_cmd::kElementsMember;
using ssp::sp_cmd::kKindsMember;
using ssp::sp_cmd::kObjectMember;

// Messages a script may see: the command layer's, the parser's, and the host's.
bool IsSystemMessage(const std::string& m) {
  static const char* const kMessages[] = {
      "\203I\203u\203W\203F\203N\203g\202\252\223\301\222\350\202\305\202\253\202\334\202\271"
      "\202\361\201B",
      "\211\360\220\315\227v\221f\202\252\223\301\222\350\202\305\202\253\202\334\202\271\202"
      "\361\201B",
      "\211\360\220\315\216\355\225\312\202\252\223\301\222\350\202\305\202\253\202\334\202\271"
      "\202\361\201B",
  };
  for (const char* known : kMessages)
    if (m == known) return true;
  return ssp::language::FaultyTagLineOf(m) > 0 || m.rfind("druvo: ", 0) == 0;
}

const char* const kSubcommands[] = {"create",   "eimset",   "eimget",  "leset", "leget",  "tagset",
                                    "tagget",   "metaset",  "metaget", "isset", "isget",  "match",
                                    "getparam", "escparam", "CREATE",  "IsSet", "nosuch", ""};
constexpr int kSubcommandCount = sizeof kSubcommands / sizeof kSubcommands[0];

// Parser objects live until the process ends, so a long run makes only so many.
constexpr std::int32_t kMaxObjects = 64;
std::int32_t g_objects = 0;

struct Session {
  std::vector<druvo_value> owned;  // values this input made and must release
  druvo_value Keep(druvo_value v) {
    owned.push_back(v);
    return v;
  }
};

druvo_value MakeGroup(FuzzInput& in, Session& s, std::int32_t reference) {
  const druvo_value group = s.Keep(ssp::druvo::NewGroup());
  const std::uint8_t shape = in.Byte();
  if (!(shape & 1)) {
    const druvo_value object = ssp::druvo::AddMember(group, kObjectMember);
    switch ((shape >> 4) % 4) {
      case 0:
        ruvo_int2var(reference, object);
        break;
      case 1:
        ruvo_int2var(in.Int32(), object);
        break;
      case 2:
        ruvo_str2var("12abc", object);
        break;
      default:
        break;  // holds nothing
    }
  }
  if (!(shape & 2)) ssp::druvo::AddMember(group, kElementsMember);
  if (!(shape & 4)) ssp::druvo::AddMember(group, kKindsMember);
  return group;
}

druvo_value MakeArgument(FuzzInput& in, Session& s) {
  switch (in.Byte() % 8) {
    case 0:
      return 0;
    case 1:
      return s.Keep(ssp::druvo::NewNothing());
    case 2:
      return s.Keep(ssp::druvo::NewInt(in.Int32()));
    case 3:
      return s.Keep(ssp::druvo::NewString(in.Text()));
    case 4: {  // the argument of match and getparam
      const druvo_value array = s.Keep(ssp::druvo::NewArray());
      for (int n = in.Byte() % 4; n > 0; --n)
        ruvo_ary_add(array,
                     in.Bool() ? ssp::druvo::NewString(in.Text()) : ssp::druvo::NewInt(in.Int32()));
      return array;
    }
    case 5:
      return s.Keep(ssp::druvo::NewGroup());
    case 6: {  // a handle that is no longer live
      const druvo_value dead = ssp::druvo::NewString("x");
      ssp::druvo::Release(dead);
      return dead;
    }
    default:
      return static_cast<druvo_value>(in.Int32());  // any number at all
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool imported = [] {
    ssp::druvo::ClearCommands();
    ImportRuvoFunction();
    return true;
  }();
  (void)imported;
  ssp::druvo::ResetValues();

  FuzzInput in(data, size);
  Session s;
  std::int32_t reference = g_objects > 0 ? 1 : 0;
  for (int step = 0; step < 24 && !in.empty(); ++step) {
    std::string sub = kSubcommands[in.Byte() % kSubcommandCount];
    if ((sub == "create" || sub == "CREATE") && g_objects >= kMaxObjects) sub = "isget";
    const bool creates = sub == "create" || sub == "CREATE";
    const druvo_value group =
        in.Byte() % 8 == 0 ? MakeArgument(in, s) : MakeGroup(in, s, reference);
    const druvo_value c = MakeArgument(in, s);
    const druvo_value name = s.Keep(ssp::druvo::NewString(sub));
    druvo_value result = 0;
    try {
      result = ssp::druvo::Call(ssp::sp_cmd::kCommand, {group, name, c});
    } catch (const ssp::druvo::ScriptError& e) {
      FUZZ_CHECK(IsSystemMessage(e.what()));
      continue;
    } catch (const ssp::druvo::HostError& e) {  // an argument handle that is not live
      FUZZ_CHECK(std::strncmp(e.what(), "druvo: ", 7) == 0);
      continue;
    }
    if (result == 0) continue;
    s.Keep(result);
    const ssp::druvo::Kind kind = ssp::druvo::KindOf(result);
    if (sub.size() >= 3 && sub.compare(sub.size() - 3, 3, "get") == 0 && sub != "getparam")
      FUZZ_CHECK(kind == ssp::druvo::Kind::Integer || kind == ssp::druvo::Kind::String);
    if (creates) {
      FUZZ_CHECK(kind == ssp::druvo::Kind::Integer && ssp::druvo::IntOf(result) > 0);
      reference = ssp::druvo::IntOf(result);
      ++g_objects;
    }
  }
  for (auto it = s.owned.rbegin(); it != s.owned.rend(); ++it)
    if (ssp::druvo::IsLive(*it)) ssp::druvo::Release(*it);
  FUZZ_CHECK(ssp::druvo::LiveValueCount() == 0);
  return 0;
}
