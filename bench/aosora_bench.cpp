// The Aosora reader on a generated ghost source file and on files made to defeat it, each at two
// sizes: a linear reader costs about 8 times as much at the larger one. And the whole check of a
// 10 MiB generated ghost: reading, the engine and the rules on every script, placing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "SsParser.h"
#include "aosora.h"
#include "aosora_ghost.h"
#include "builtin_patterns.h"
#include "check_dialect.h"
#include "code_pages.h"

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
    {"ghost", ssp::test_support::AosoraGhost},
    // Values nested in values in a talk, never closed: a frame each, the brackets skipped whole
    // past the walker's depth bound.
    {"braces", [](std::size_t n) { return Repeat("talk T {\n\t", "{", "", n); }},
    // Values in strings in values, never closed.
    {"strings_in_values",
     [](std::size_t n) { return Repeat("function F {\n\treturn `", "{`", "", n); }},
    // A back-quoted string never closed: the rest of the file is one literal.
    {"unclosed_string",
     [](std::size_t n) { return Repeat("function F {\n\tx = `", "\\s[0]a ", "", n); }},
    // A line of "..." strings each closed by its line end.
    {"unclosed_lines",
     [](std::size_t n) { return Repeat("function F {\n", "\tx = \"\\s[0\n", "}", n); }},
    // Parentheses and brackets never closed.
    {"parentheses",
     [](std::size_t n) { return Repeat("function F {\n\treturn ", "([", "\"x\"", n); }},
    // One run of operands joined by "+".
    {"joined",
     [](std::size_t n) {
       return Repeat("function OnX {\n\treturn \"a\"", " + \"\\s[0]\"", ";\n}\n", n);
     }},
    // Returns inside returns: each looked at once.
    {"returns", [](std::size_t n) { return Repeat("function OnX {\n\t", "return F(", "", n); }},
    // Declarations that never reach their "{".
    {"declarations",
     [](std::size_t n) { return Repeat("", "talk if (x) function F (a) ", "", n); }},
    // A talk of speaker switches and escapes.
    // One literal of many values.
    {"values",
     [](std::size_t n) { return Repeat("function OnX {\n\treturn \"", "{x}", "\";\n}\n", n); }},
    {"escapes",
     [](std::size_t n) { return Repeat("talk T {\n", "\t0:\\\\\\\\\\{\\{}\n", "}\n", n); }},
};

void BM_aosora_read(benchmark::State& state, const Shape& shape) {
  const Dictionary d{"bench.as", shape.make(static_cast<std::size_t>(state.range(0))),
                     TextEncoding::kUtf8};
  for (auto _ : state) {
    auto scripts = ssp::dialects::aosora::ReadScripts({&d, 1});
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

void BM_aosora_check(benchmark::State& state) {
  const Dictionary d{"bench.as",
                     ssp::test_support::AosoraGhost(static_cast<std::size_t>(state.range(0))),
                     TextEncoding::kUtf8};
  Elements elements;
  const ssp::ElementsOf elements_of = [&](std::string_view cp932) { return elements(cp932); };
  std::size_t findings = 0;
  for (auto _ : state) {
    const auto checks =
        ssp::CheckDictionaries(ssp::dialects::aosora::AosoraDialect(), {&d, 1}, {}, elements_of);
    findings = checks.front().findings.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(d.bytes.size()));
}
BENCHMARK(BM_aosora_check)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  for (const Shape& shape : kShapes)
    benchmark::RegisterBenchmark((std::string("BM_aosora_read/") + shape.name).c_str(),
                                 BM_aosora_read, std::cref(shape))
        ->Arg(1 << 20)
        ->Arg(8 << 20)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
