// The whole "isset" road: a host value holding the script, SP_CMD through our host runtime into
// the plug-in module, the parse, and the two arrays of new host values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "builtin_patterns.h"
#include "druvo_host.h"
#include "ghost_script.h"
#include "hostile_scripts.h"
#include "shape_benchmarks.h"
#include "sp_cmd_texts.h"

namespace {

class Session {
 public:
  Session() {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);  // the module fills its lead-byte set when it loads
    static druvo::Plugin plugin(SSP_PLUGIN_PATH);
    druvo::ClearCommands();
    plugin.Import();
    group_ = druvo::NewGroup();
    const druvo_value object = druvo::AddMember(group_, sp_cmd::kObjectMember);
    druvo::AddMember(group_, sp_cmd::kElementsMember);
    druvo::AddMember(group_, sp_cmd::kKindsMember);
    const druvo_value ref = Call("create", 0);
    ruvo_int2var(druvo::IntOf(ref), object);
    druvo::Release(ref);
    SetText("tagset", ssp::kBuiltinTags);
    SetText("metaset", ssp::kBuiltinMetas);
  }
  ~Session() { druvo::Release(group_); }

  druvo_value Call(const char* sub, druvo_value c) {
    const druvo_value name = druvo::NewString(sub);
    const druvo_value result = druvo::Call("SP_CMD", {group_, name, c});
    druvo::Release(name);
    return result;
  }
  void SetText(const char* sub, const std::string& text) {
    const druvo_value c = druvo::NewString(text);
    Call(sub, c);
    druvo::Release(c);
  }

 private:
  druvo_value group_ = 0;
};

void BM_isset(benchmark::State& state) {
  const std::string script = ssp_bench::GhostScript(static_cast<std::size_t>(state.range(0)));
  Session session;
  const druvo_value c = druvo::NewString(script);
  session.Call("isset", c);  // warm: the first call also faults in the host's tables
  for (auto _ : state) session.Call("isset", c);
  druvo::Release(c);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}
BENCHMARK(BM_isset)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Arg(64 << 20)->Unit(
    benchmark::kMillisecond);

// The same road on the hostile shapes of the built-in set: what costs most there is the number
// of elements, each two host values, and the densest shapes give one every 1.5 bytes.
void BM_isset_hostile(benchmark::State& state, const ssp_bench::HostileShape& shape) {
  const std::string script = shape.make(static_cast<std::size_t>(state.range(0)));
  Session session;
  const druvo_value c = druvo::NewString(script);
  session.Call("isset", c);
  for (auto _ : state) session.Call("isset", c);
  druvo::Release(c);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}

const bool kHostileRegistered = [] {
  for (const ssp_bench::HostileShape& shape : ssp_bench::kHostileShapes)
    if (shape.BuiltinSets())
      ssp_bench::RegisterAtTwoSizes("BM_isset_hostile", BM_isset_hostile, shape);
  return true;
}();

}  // namespace
