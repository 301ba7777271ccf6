// The YAYA reader on a generated ghost dictionary and on dictionaries made to defeat it, each at
// two sizes: a linear reader costs about 8 times as much at the larger one. And the whole check
// of a 10 MiB generated ghost: reading, the engine and the rules on every script, placing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dialect_bench.h"
#include "yaya.h"
#include "yaya_ghost.h"

namespace {

using ssp::dialects::Dictionary;
using ssp::dialects::TextEncoding;
using ssp::test_support::DictionaryShape;
using ssp::test_support::RegisterCheckBenchmark;
using ssp::test_support::RegisterReadBenchmarks;
using ssp::test_support::Repeat;

const DictionaryShape kShapes[] = {
    {"ghost", ssp::test_support::YayaGhost},
    // Each "%" followed by the start of a long name, an index that never closes.
    {"names",
     [](std::size_t n) {
       return Repeat("abcdefghijklmnopqrstuvwxyz\n{\n\t\"x\"\n}\nF\n{\n\t\"",
                     "%abcdefghijklmnopqrstuvwxy[", "\"\n}\n", n);
     }},
    // One group of many candidates beside many groups of one.
    {"groups",
     [](std::size_t n) {
       std::string out = "F\n{\n";
       for (std::size_t k = 0; out.size() < n / 2; ++k) out += "\t\"a\"\n";
       while (out.size() < n) out += "\t--\n\t\"b\"\n";
       return out + "}\n";
     }},
    {"parentheses", [](std::size_t n) { return Repeat("F\n{\n\t", "(", "\"x\"\n}\n", n); }},
    {"braces", [](std::size_t n) { return Repeat("F\n", "{", "\"x\"\n", n); }},
    {"modifiers", [](std::size_t n) { return Repeat("F", " : x", "\n", n); }},
    {"returns", [](std::size_t n) { return Repeat("F\n{\n\t", "return ", "\"x\"\n}\n", n); }},
    {"embedded", [](std::size_t n) { return Repeat("F\n{\n\t\"", "%(((", "\"\n}\n", n); }},
    {"unclosed_here_document", [](std::size_t n) { return Repeat("F\n{\n", "\t<<\"\n", "", n); }},
    {"continuations", [](std::size_t n) { return Repeat("F\n{\n\t\"a", " /\n", "\"\n}\n", n); }},
    // One continued literal whose next line comes after a run of blank lines.
    {"blank_continuation",
     [](std::size_t n) { return Repeat("F\n{\n\t\"a /\n", "\t \n", "\tb\"\n}\n", n); }},
    // Literals left open, each followed by a line that starts no statement.
    {"open_literals",
     [](std::size_t n) { return Repeat("F\n{\n", "\t\"a\n\tb [c // d\n", "}\n", n); }},
    // One literal left open, then names that each look ahead for a "{" past blank lines.
    {"open_literal_names",
     [](std::size_t n) { return Repeat("F\n{\n\t\"a\n", "name : x : y\n\t\n", "}\n", n); }},
    // Output arrays of two literals joined with "+".
    {"indexed_lists",
     [](std::size_t n) { return Repeat("F\n{\n\t\"x\"", " + (\"a\",'b')[_i]", "\n}\n", n); }},
    // Code page 932: a macro's name found on one long line again and again, each time inside
    // a character (ウ is 83 45, "E"), where it is no macro.
    {"macro_in_characters",
     [](std::size_t n) { return Repeat("#define EMO x\nF\n{\n\t\"", "\x83\x45MO", "\"\n}\n", n); },
     TextEncoding::kCp932},
    // The shape check of a function's value (F is no event) on one line of "\q[" never closed:
    // each backslash's tag is read up to the catalog's longest, 256 bytes, about 85 times the
    // bytes of the line.
    {"unclosed_choices", [](std::size_t n) { return Repeat("F\n{\n\t\"", "\\q[", "\"\n}\n", n); }},
    // "%_" and a name as long as the literal: its bytes are read once, and at most 64 of its
    // prefixes are looked up among the function's variables.
    {"long_name", [](std::size_t n) { return Repeat("F\n{\n\t\"%_", "a", "\"\n}\n", n); }},
    // 64 macros, each found on every line.
    {"macros",
     [](std::size_t n) {
       std::string head;
       for (int k = 0; k < 64; ++k) head += "#define M" + std::to_string(k) + " x\n";
       return Repeat(head + "F\n{\n", "\t\"M1 M2 M3 M40\"\n", "}\n", n);
     }},
};

// The remarks of the YAYA dialect on a script made to defeat their scan: one '...' literal of
// "%(" never closed. The first "%(" reaches to the line's end and the next search starts there,
// so every byte is read once.
void BM_yaya_remarks(benchmark::State& state) {
  const Dictionary d{"bench.dic",
                     Repeat("F\n{\n\t'", "%(", "'\n}\n", static_cast<std::size_t>(state.range(0))),
                     TextEncoding::kUtf8};
  const std::vector<ssp::dialects::Script> scripts = ssp::dialects::yaya::ReadScripts({&d, 1});
  std::size_t remarks = 0;
  for (auto _ : state) {
    remarks = 0;
    for (const ssp::dialects::Script& s : scripts)
      remarks += ssp::dialects::yaya::VerbatimExpressions(s).size();
  }
  state.counters["remarks"] = static_cast<double>(remarks);
  ssp::test_support::SetDictionaryBytes(state, d);
}
BENCHMARK(BM_yaya_remarks)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
  RegisterCheckBenchmark("BM_yaya_check", ssp::dialects::yaya::YayaDialect(), "bench.dic",
                         ssp::test_support::YayaGhost);
  RegisterReadBenchmarks("BM_yaya_read", ssp::dialects::yaya::ReadScripts, "bench.dic", kShapes);
  return true;
}();

}  // namespace
