// The timed loop that every parse benchmark shares.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "SsParser.h"
#include "code_pages.h"

namespace ssp::test_support {

// Parses script under tags and metas (code page 932) once per iteration, and reports bytes per
// second and the number of elements.
inline void TimeParses(benchmark::State& state, const std::string& script, const std::string& tags,
                       const std::string& metas) {
  TSsParser parser(nullptr, ssp::language::LeadBytesOfCodePage(932));
  parser.TagPattern().SetText(tags);
  parser.MetaPattern().SetText(metas);
  // One parse first: a new parser's first parse also pays for faulting in its buffers.
  parser.SetInputString(script);
  for (auto _ : state) {
    // The script is moved in with room for the parse's zero bytes after it, as the plug-in
    // hands it over; the caller's own copy of it (and the fresh pages that a large one takes) is
    // not the parser's work.
    state.PauseTiming();
    std::string copy;
    copy.reserve(script.size() + TSsParser::kRoomAfterInput);
    copy = script;
    state.ResumeTiming();
    parser.SetInputString(std::move(copy));
    benchmark::DoNotOptimize(parser.Count());
  }
  state.counters["elements"] = parser.Count();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
}

}  // namespace ssp::test_support
