// A ghost's shells: reading and checking a generated shell of 300 surfaces, and what checking a
// script's surfaces against it adds to the checker, on a script with \s[N] on every line (half of
// them missing, so that the message and the nearest IDs are built too), beside the checker alone.
// A hostile definition file too: one block name listing 100000 items and a range of 10^8.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "builtin_elements.h"
#include "checker.h"
#include "code_pages.h"
#include "shell.h"
#include "shell_check.h"

namespace {

using Files = std::map<std::string, std::string>;

// A shell of surfaces: pictures for the even IDs up to 2 * surfaces, a block with elements and
// an animation for each of them.
Files GeneratedShell(int surfaces) {
  Files files{{"ghost/master/descript.txt", "name,g\n"},
              {"shell/master/descript.txt", "name,master\nsakura.bindgroup0.name,hat,straw\n"}};
  std::string text = "charset,UTF-8\ndescript\n{\nversion,1\n}\n";
  for (int i = 0; i < surfaces; ++i) {
    const std::string id = std::to_string(2 * i);
    files["shell/master/surface" + id + ".png"] = "\x89PNG";
    text += "surface" + id + "\n{\n  element0,base,surface" + id +
            ".png,0,0\n  animation1.interval,sometimes\n  animation1.pattern0,overlay," + id +
            ",50,0,0\n  animation1.pattern1,overlay,-1,50,0,0\n  collision0,0,0,10,10,Head\n}\n";
  }
  files["shell/master/surfaces.txt"] = text;
  return files;
}

std::vector<ssp::ghost::ShellModel> ReadShells(const ssp::ghost::MapTree& tree) {
  ssp::ghost::Lookup files(tree);
  std::vector<ssp::ghost::ShellModel> shells;
  for (const ssp::ghost::Shell& s : ssp::ghost::ReadGhost(tree).shells)
    shells.push_back(ssp::ghost::ReadShell(files, s));
  return shells;
}

void BM_read_and_check_shell(benchmark::State& state) {
  const ssp::ghost::MapTree tree(GeneratedShell(static_cast<int>(state.range(0))));
  const ssp::ghost::Ghost ghost = ssp::ghost::ReadGhost(tree);
  std::size_t bytes = 0, findings = 0;
  for (auto _ : state) {
    ssp::ghost::Lookup files(tree);
    const ssp::ghost::ShellModel shell = ssp::ghost::ReadShell(files, ghost.shells.at(0));
    findings = 0;
    for (const ssp::ShellFileFindings& f : ssp::CheckShellDefinitions(files, shell))
      findings += f.findings.size();
    bytes = shell.files.at(0).bytes.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_read_and_check_shell)->Arg(300);

// A definition file made to defeat the reader: a block name of count items and a huge range,
// then count blocks that each define one surface of it again.
void BM_hostile_definitions(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string text = "surface0-99999999";
  for (int i = 0; i < count; ++i) text += ",!" + std::to_string(3 * i);
  text += "\n{\n";  // and never closed
  for (int i = 0; i < count; ++i) text += "surface" + std::to_string(3 * i + 1) + "\n{\n}\n";
  std::size_t findings = 0;
  for (auto _ : state) {
    ssp::ghost::ShellModel model;
    model.files.push_back({"shell/s/surfaces.txt", text, "", ssp::language::Encoding::kCp932});
    ssp::ghost::ReadDefinitionFile(text, 0, model);
    benchmark::DoNotOptimize(model.blocks.size());
    findings = model.problems.size();
  }
  state.counters["problems"] = static_cast<double>(findings);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_hostile_definitions)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// A script of about size bytes: one line a talk, each with \s[N] and a wait; N runs over the
// even IDs up to 598 (all in the generated shell), or over every ID up to 599 (half missing).
std::string SurfaceScript(std::size_t size, bool half_missing) {
  std::string text;
  text.reserve(size + 64);
  for (int i = 0; text.size() < size; ++i)
    text += "\\0\\s[" + std::to_string(half_missing ? i % 600 : 2 * (i % 300)) +
            "]\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\\w9\\e\n";
  return text;
}

struct ScriptSetup {
  ssp::SourceText source;
  ssp::ScriptElements elements{""};
};

const ScriptSetup& Script10MiB(bool half_missing) {
  static const ScriptSetup* setups[2] = {nullptr, nullptr};
  const ScriptSetup*& setup = setups[half_missing ? 1 : 0];
  if (setup == nullptr)
    setup = [half_missing] {
      auto* s = new ScriptSetup;
      s->source.file = SurfaceScript(10u << 20, half_missing);
      const std::vector<ssp::Element> elements =
          ssp::test_support::BuiltinSetElements<ssp::Element>(
              s->source.file, ssp::language::LeadBytesOfCodePage(932));
      s->elements = ssp::ScriptElements::From(s->source.Cp932(), elements);
      return s;
    }();
  return *setup;
}

// The checker's own rules on the script: what the surfaces' check is added to.
void BM_script_checker_alone(benchmark::State& state) {
  const ScriptSetup& s = Script10MiB(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(ssp::CheckScript(s.source, s.elements, {}).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.source.file.size()));
}
BENCHMARK(BM_script_checker_alone)
    ->ArgName("half_missing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The surfaces' check of the same script against the 300-surface shell.
void BM_script_surface_use(benchmark::State& state) {
  const ScriptSetup& s = Script10MiB(state.range(0) != 0);
  const ssp::ghost::MapTree tree(GeneratedShell(300));
  // Gathered once per ghost, as a check session does.
  const ssp::ShellUse shells(ReadShells(tree));
  std::size_t findings = 0;
  for (auto _ : state) findings = ssp::CheckSurfaceUse(s.source, s.elements, {}, shells).size();
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.source.file.size()));
}
BENCHMARK(BM_script_surface_use)
    ->ArgName("half_missing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
