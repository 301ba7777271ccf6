// The Satori reader on a generated ghost dictionary and on dictionaries made to defeat it, each
// at two sizes: a linear reader costs about 8 times as much at the larger one. And the whole
// check of a 10 MiB generated ghost: reading, the engine and the rules on every script, placing.
#include <benchmark/benchmark.h>

#include <string>

#include "dialect_bench.h"
#include "satori.h"
#include "satori_ghost.h"

namespace {

using ssp::test_support::DictionaryShape;
using ssp::test_support::RegisterCheckBenchmark;
using ssp::test_support::RegisterReadBenchmarks;
using ssp::test_support::Repeat;

const DictionaryShape kShapes[] = {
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

const bool kRegistered = [] {
  RegisterCheckBenchmark("BM_satori_check", ssp::dialects::satori::SatoriDialect(), "dic.txt",
                         ssp::test_support::SatoriGhost);
  RegisterReadBenchmarks("BM_satori_read", ssp::dialects::satori::ReadScripts, "dic.txt", kShapes);
  return true;
}();

}  // namespace
