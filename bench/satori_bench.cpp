// The Satori reader on a generated ghost dictionary and on dictionaries made to defeat it, each
// at two sizes: a linear reader costs about 8 times as much at the larger one. And the whole
// check of a 10 MiB generated ghost: reading, the engine and the rules on every script, placing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "SsParser.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"
#include "satori.h"
#include "satori_ghost.h"

namespace {

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;

std::string Repeat(std::string_view head, std::string_view unit, std::string_view tail,
                   std::size_t size) {
  std::string out(head);
  while (out.size() < size) out += unit;
  return out += tail;
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

const Shape kShapes[] = {
    {"ghost", ssp::test_support::SatoriGhost},
    // Every line opens a （ that nothing closes: the whole file is one joined line, read twice.
    {"unclosed", [](std::size_t n) { return Repeat("＊a\n", "（x\n", "", n); }},
    // One line of （ never closed.
    {"unclosed_line", [](std::size_t n) { return Repeat("＊a\n：", "（", "\n", n); }},
    // A run of φ: each escapes the next.
    {"escapes", [](std::size_t n) { return Repeat("＊a\n：", "φ", "\n", n); }},
    // Lines joined by φ at their ends: one line of the whole file.
    {"joins", [](std::size_t n) { return Repeat("＊a\n：", "aφ\n", "\n", n); }},
    // when nested as deep as the input goes.
    {"nested_when", [](std::size_t n) { return Repeat("＊a\n：", "（when,c,a,", "\n", n); }},
    // A choice's label made of commas.
    {"label_commas", [](std::size_t n) { return Repeat("＊a\n＿", ",", "\tId\n", n); }},
};

void BM_satori_read(benchmark::State& state, const Shape& shape) {
  const Dictionary d{"dic.txt", shape.make(static_cast<std::size_t>(state.range(0))),
                     TextEncoding::kUtf8};
  for (auto _ : state) {
    auto scripts = ssp::dialects::satori::ReadScripts({&d, 1});
    benchmark::DoNotOptimize(scripts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.bytes.size()));
}

// The engine under the built-in pattern set, one parser for every script.
class Elements {
 public:
  Elements() {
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

void BM_satori_check(benchmark::State& state) {
  const Dictionary d{"dic.txt",
                     ssp::test_support::SatoriGhost(static_cast<std::size_t>(state.range(0))),
                     TextEncoding::kUtf8};
  Elements elements;
  const ssp::ElementsOf elements_of = [&](std::string_view cp932) { return elements(cp932); };
  std::size_t findings = 0;
  for (auto _ : state) {
    const auto checks =
        ssp::CheckDictionaries(ssp::dialects::satori::SatoriDialect(), {&d, 1}, {}, elements_of);
    findings = checks.front().findings.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.bytes.size()));
}
BENCHMARK(BM_satori_check)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  for (const Shape& shape : kShapes)
    benchmark::RegisterBenchmark((std::string("BM_satori_read/") + shape.name).c_str(),
                                 BM_satori_read, std::cref(shape))
        ->Arg(1 << 20)
        ->Arg(8 << 20)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
