// What the benchmarks of the dialect readers share: a table of dictionary shapes read at two
// sizes (a linear reader costs about 8 times as much at the larger one), and the whole check of
// a generated ghost through a dialect: reading, the engine and the rules on every script, placing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"

namespace ssp::test_support {

// head, then unit again and again until there are at least size bytes, then tail.
inline std::string Repeat(std::string_view head, std::string_view unit, std::string_view tail,
                          std::size_t size) {
  std::string out(head);
  while (out.size() < size) out += unit;
  return out += tail;
}

// A dictionary of about the size asked for, made to show how a reader's cost grows.
struct DictionaryShape {
  const char* name;
  std::function<std::string(std::size_t)> make;
  ssp::dialects::TextEncoding encoding = ssp::dialects::TextEncoding::kUtf8;
};

// A reader of one dialect: every script of the dictionaries, as its ReadScripts gives them.
using ReadScriptsOf =
    std::vector<ssp::dialects::Script> (*)(std::span<const ssp::dialects::Dictionary>);

inline void SetDictionaryBytes(benchmark::State& state, const ssp::dialects::Dictionary& d) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.bytes.size()));
}

// Registers NAME/SHAPE at 1 MiB and 8 MiB for each shape: read reads one dictionary, path, of
// that shape.
inline void RegisterReadBenchmarks(const std::string& name, ReadScriptsOf read,
                                   std::string_view path, std::span<const DictionaryShape> shapes) {
  for (const DictionaryShape& shape : shapes)
    benchmark::RegisterBenchmark((name + "/" + shape.name).c_str(),
                                 [read, path, &shape](benchmark::State& state) {
                                   const ssp::dialects::Dictionary d{
                                       std::string(path),
                                       shape.make(static_cast<std::size_t>(state.range(0))),
                                       shape.encoding};
                                   for (auto _ : state) {
                                     auto scripts = read({&d, 1});
                                     benchmark::DoNotOptimize(scripts);
                                   }
                                   SetDictionaryBytes(state, d);
                                 })
        ->Arg(1 << 20)
        ->Arg(8 << 20)
        ->Unit(benchmark::kMillisecond);
}

// The engine under the built-in pattern set, one parser for every script.
class BuiltinSetParser {
 public:
  BuiltinSetParser() {
    parser_.TagPattern().SetText(ssp::kBuiltinTags);
    parser_.MetaPattern().SetText(ssp::kBuiltinMetas);
  }
  std::vector<ssp::Element> operator()(std::string_view cp932) {
    parser_.SetInputString(std::string(cp932));
    std::vector<ssp::Element> elements;
    for (std::int32_t i = 0; i < parser_.Count(); ++i) {
      const TSsMarkUp m = parser_.MarkUp(i);
      elements.push_back({m.Str, ssp::language::KindOfMarkType(m.MarkType)});
    }
    return elements;
  }

 private:
  TSsParser parser_{nullptr, ssp::language::LeadBytesOfCodePage(932)};
};

// Registers NAME/10485760: the check through dialect of one UTF-8 dictionary, path, made by
// ghost, with the count of its findings.
inline void RegisterCheckBenchmark(const std::string& name, const ssp::dialects::Dialect& dialect,
                                   std::string_view path, std::string (*ghost)(std::size_t size)) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&dialect, path, ghost](benchmark::State& state) {
        const ssp::dialects::Dictionary d{std::string(path),
                                          ghost(static_cast<std::size_t>(state.range(0))),
                                          ssp::dialects::TextEncoding::kUtf8};
        BuiltinSetParser elements;
        const ssp::ElementsOf elements_of = [&](std::string_view cp932) { return elements(cp932); };
        std::size_t findings = 0;
        for (auto _ : state) {
          const auto checks = ssp::CheckDictionaries(dialect, {&d, 1}, {}, elements_of);
          findings = checks.front().findings.size();
        }
        state.counters["findings"] = static_cast<double>(findings);
        SetDictionaryBytes(state, d);
      })
      ->Arg(10 << 20)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace ssp::test_support
