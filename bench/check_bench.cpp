// ssparse's checker on scripts made to defeat it, beside the ghost corpus: one line full of
// findings (a "[" after every tag, a "%" word every few bytes) and an excerpt of that line shown
// for every finding. Linear work costs about 16 times as much at 1 MiB as at 64 KiB.
#include <benchmark/benchmark.h>

#include "builtin_elements.h"
#include "checker.h"
#include "code_pages.h"
#include "finding_lines.h"
#include "ghost_script.h"
#include "hostile_scripts.h"
#include "shape_benchmarks.h"

namespace {

using ssp::test_support::Repeat;

struct CheckShape {
  const char* name;
  std::string (*make)(std::size_t size);
};

const CheckShape kShapes[] = {
    {"ghost_corpus", [](std::size_t n) { return ssp::test_support::GhostScript(n); }},
    {"unclosed_after_every_tag", [](std::size_t n) { return Repeat("\\h[", n); }},
    {"unknown_meta_words", [](std::size_t n) { return Repeat("%ab ", n); }},
    {"open_sections_and_errors", [](std::size_t n) { return Repeat("\\_!\\y\\_?", n); }},
};

// Parses once outside the timing; times placing, the rules and every finding written with its
// excerpt, as `ssparse check --show-source` does.
void BM_check(benchmark::State& state, const CheckShape& shape) {
  ssp::SourceText source;
  source.file = shape.make(static_cast<std::size_t>(state.range(0)));
  const std::vector<ssp::Element> elements = ssp::test_support::BuiltinSetElements<ssp::Element>(
      source.file, ssp::language::LeadBytesOfCodePage(932));
  std::size_t findings = 0;
  for (auto _ : state) {
    const std::vector<ssp::Finding> found = ssp::CheckScript(source, elements, {});
    ssp::SourceExcerpt excerpt(source, 80);
    const ssp::LineIndex lines(source.file, source.FileCharacters(), source.text_begin);
    const std::vector<ssp::FindingPlace> places =
        ssp::PlacesOf(lines, found, ssp::ColumnCount::kCharacters);
    std::size_t written = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
      written += ssp::FindingText("f", found[i], places[i], &excerpt, {.show_source = true}).size();
    benchmark::DoNotOptimize(written);
    findings = found.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.file.size()));
  state.SetComplexityN(static_cast<std::int64_t>(source.file.size()));
}

const bool kRegistered = [] {
  for (const CheckShape& shape : kShapes)
    ssp::test_support::RegisterAtTwoSizes("BM_check", BM_check, shape)->Complexity(benchmark::oN);
  return true;
}();

}  // namespace
