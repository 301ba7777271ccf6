// The whole "isset" road: a host value holding the script, SP_CMD through our host runtime into
// the plug-in module, the parse, and the two arrays of new host values.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "builtin_patterns.h"
#include "druvo_host.h"
#include "ghost_script.h"
#include "hostile_scripts.h"
#include "shape_benchmarks.h"
#include "sp_cmd_contract.h"
#include "sp_session.h"

namespace {

class Session {
 public:
  Session() {
    setenv("LC_ALL", "ja_JP.UTF-8", 1);  // the module fills its lead-byte set when it loads
    static ssp::druvo::Plugin plugin(SSP_PLUGIN_PATH);
    ssp::druvo::ClearCommands();
    plugin.Import();
    group_ = ssp::druvo::NewSpGroup().group;
    SetText(ssp::sp_cmd::kTagPatternSet, ssp::kBuiltinTags);
    SetText(ssp::sp_cmd::kMetaPatternSet, ssp::kBuiltinMetas);
  }
  ~Session() { ssp::druvo::Release(group_); }

  druvo_value Call(std::string_view sub, druvo_value c) {
    return ssp::druvo::CallSpCmd(group_, sub, c);
  }
  void SetText(std::string_view sub, const std::string& text) {
    const druvo_value c = ssp::druvo::NewString(text);
    Call(sub, c);
    ssp::druvo::Release(c);
  }

 private:
  druvo_value group_ = 0;
};

void BM_isset(benchmark::State& state) {
  const std::string script =
      ssp::test_support::GhostScript(static_cast<std::size_t>(state.range(0)));
  Session session;
  const druvo_value c = ssp::druvo::NewString(script);
  session.Call(ssp::sp_cmd::kInputStringSet,
               c);  // warm: the first call also faults in the host's tables
  for (auto _ : state) session.Call(ssp::sp_cmd::kInputStringSet, c);
  ssp::druvo::Release(c);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}
BENCHMARK(BM_isset)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Arg(64 << 20)->Unit(
    benchmark::kMillisecond);

// The same road on the hostile shapes of the built-in set: what costs most there is the number
// of elements, each two host values, and the densest shapes give one every 1.5 bytes.
void BM_isset_hostile(benchmark::State& state, const ssp::test_support::HostileShape& shape) {
  const std::string script = shape.make(static_cast<std::size_t>(state.range(0)));
  Session session;
  const druvo_value c = ssp::druvo::NewString(script);
  session.Call(ssp::sp_cmd::kInputStringSet, c);
  for (auto _ : state) session.Call(ssp::sp_cmd::kInputStringSet, c);
  ssp::druvo::Release(c);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}

const bool kHostileRegistered = [] {
  for (const ssp::test_support::HostileShape& shape : ssp::test_support::kHostileShapes)
    if (shape.BuiltinSets())
      ssp::test_support::RegisterAtTwoSizes("BM_isset_hostile", BM_isset_hostile, shape);
  return true;
}();

}  // namespace
