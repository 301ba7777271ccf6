// The engine on scripts made to defeat it, at two sizes, beside the ghost corpus of the same
// sizes (BM_parse): a linear engine costs about 16 times as much at 1 MiB as at 64 KiB.
#include <benchmark/benchmark.h>

#include "builtin_patterns.h"
#include "hostile_scripts.h"
#include "parse_timing.h"
#include "shape_benchmarks.h"

namespace {

void BM_hostile(benchmark::State& state, const ssp::test_support::HostileShape& shape) {
  const std::string script = shape.make(static_cast<std::size_t>(state.range(0)));
  ssp::test_support::TimeParses(state, script,
                                shape.tags != nullptr ? shape.tags : ssp::kBuiltinTags,
                                shape.metas != nullptr ? shape.metas : ssp::kBuiltinMetas);
  state.SetComplexityN(static_cast<std::int64_t>(script.size()));
}

const bool kRegistered = [] {
  for (const ssp::test_support::HostileShape& shape : ssp::test_support::kHostileShapes)
    ssp::test_support::RegisterAtTwoSizes("BM_hostile", BM_hostile, shape)
        ->Complexity(benchmark::oN);
  return true;
}();

}  // namespace
