// The Aosora reader on a generated ghost source file and on files made to defeat it, each at two
// sizes: a linear reader costs about 8 times as much at the larger one. And the whole check of a
// 10 MiB generated ghost: reading, the engine and the rules on every script, placing.
#include <benchmark/benchmark.h>

#include <string>

#include "aosora.h"
#include "aosora_ghost.h"
#include "dialect_bench.h"

namespace {

using ssp::test_support::DictionaryShape;
using ssp::test_support::RegisterCheckBenchmark;
using ssp::test_support::RegisterReadBenchmarks;
using ssp::test_support::Repeat;

const DictionaryShape kShapes[] = {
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
    // One literal of many values.
    {"values",
     [](std::size_t n) { return Repeat("function OnX {\n\treturn \"", "{x}", "\";\n}\n", n); }},
    // A talk of speaker switches and escapes.
    {"escapes",
     [](std::size_t n) { return Repeat("talk T {\n", "\t0:\\\\\\\\\\{\\{}\n", "}\n", n); }},
};

const bool kRegistered = [] {
  RegisterCheckBenchmark("BM_aosora_check", ssp::dialects::aosora::AosoraDialect(), "bench.as",
                         ssp::test_support::AosoraGhost);
  RegisterReadBenchmarks("BM_aosora_read", ssp::dialects::aosora::ReadScripts, "bench.as", kShapes);
  return true;
}();

}  // namespace
