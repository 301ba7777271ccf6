// The language server on a large document: opened, and one character typed at its start, each
// time up to the whole check and the diagnostics published, as an editor sees it. Parsed
// by the engine under the built-in set (the plug-in's work is the same parse); and one
// dictionary of a generated YAYA ghost on disk, changed in the editor, checked with the others.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "builtin_elements.h"
#include "code_pages.h"
#include "ghost_script.h"
#include "hostile_scripts.h"
#include "json_rpc.h"
#include "server.h"
#include "yaya_ghost.h"

namespace {

using ssp::lsp::Json;

struct LspShape {
  const char* name;
  std::string (*make)(std::size_t size);  // UTF-8
};

// The ghost corpus as an editor holds it: UTF-8 with CR LF line ends.
std::string GhostUtf8(std::size_t size) {
  ssp::SourceText source;
  source.file = ssp::test_support::GhostScript(size);
  return source.Utf8At(0, source.file.size());
}

const LspShape kShapes[] = {
    {"ghost_corpus", GhostUtf8},
    // A finding every four bytes (200 published), lines ended by lone CRs.
    {"unknown_tags_lone_cr",
     [](std::size_t n) { return ssp::test_support::Repeat("\\y\\k\r", n); }},
    // Emoji and double-byte text on one line: every position counted through wide characters.
    {"wide_characters_one_line",
     [](std::size_t n) { return ssp::test_support::Repeat("\xf0\x9f\x98\x80\xe3\x81\x82\\y", n); }},
};

ssp::lsp::Frame FrameOf(const Json& message) { return {false, message.dump()}; }

Json Message(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// A server that parses with the engine under the built-in set, counting what it writes.
ssp::lsp::Server BenchServer(const TSsLeadBytes& lead_bytes, std::size_t& written) {
  ssp::lsp::ServerOptions options{
      .parse =
          [&lead_bytes](std::string_view cp932, const ssp::lsp::ParseSetup&) {
            return ssp::ScriptElements::From(
                cp932, ssp::test_support::BuiltinSetElements<ssp::Element>(std::string(cp932),
                                                                           lead_bytes));
          },
      .builtin_tags = ssp::kBuiltinTags,
      .builtin_metas = ssp::kBuiltinMetas,
      .double_byte = true,
      .version = "bench"};
  return ssp::lsp::Server(std::move(options),
                          [&written](const std::string& framed) { written += framed.size(); });
}

const char* const kUri = "file:///bench.txt";

// initialize, then the document opened with text.
std::vector<ssp::lsp::Frame> OpenFrames(const std::string& text) {
  Json initialize = Message("initialize", Json::object());
  initialize["id"] = 1;
  const Json item{{"uri", kUri}, {"languageId", "sakura"}, {"version", 1}, {"text", text}};
  return {FrameOf(initialize), FrameOf(Message("textDocument/didOpen", {{"textDocument", item}}))};
}

// The document opened: its text read from the message, checked and the diagnostics published.
// Each iteration types character at the start of the document at uri, or takes it back, in
// turn, so that the text stays the same size; each change is checked up to its diagnostics.
void TypeAndTakeBack(benchmark::State& state, ssp::lsp::Server& server, const std::string& uri,
                     const char* character) {
  std::int64_t version = 1;
  const Json first{{"line", 0}, {"character", 0}};
  for (auto _ : state) {
    ++version;
    const bool insert = version % 2 == 0;
    const Json end{{"line", 0}, {"character", insert ? 0 : 1}};
    const Json edit{{"range", {{"start", first}, {"end", end}}}, {"text", insert ? character : ""}};
    const Json textDocument{{"uri", uri}, {"version", version}};
    const Json params{{"textDocument", textDocument}, {"contentChanges", Json::array({edit})}};
    server.HandleBatch({FrameOf(Message("textDocument/didChange", params))});
  }
}

void BM_lsp_open(benchmark::State& state, const LspShape& shape) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  const std::string text = shape.make(static_cast<std::size_t>(state.range(0)));
  const std::vector<ssp::lsp::Frame> frames = OpenFrames(text);
  std::size_t written = 0;
  for (auto _ : state) {
    ssp::lsp::Server server = BenchServer(lead_bytes, written);
    server.HandleBatch(frames);
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_lsp_keystroke(benchmark::State& state, const LspShape& shape) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  std::size_t written = 0;
  ssp::lsp::Server server = BenchServer(lead_bytes, written);
  const std::string text = shape.make(static_cast<std::size_t>(state.range(0)));
  server.HandleBatch(OpenFrames(text));
  TypeAndTakeBack(state, server, kUri, "a");
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

const LspShape kDictionaryShapes[] = {
    {"yaya_ghost_8_dictionaries", ssp::test_support::YayaGhost},
    // One literal of \s[1] repeated: four tokens and a tag to hover every five bytes.
    {"dense_tags_one_literal_8_dictionaries",
     [](std::size_t n) {
       // Appended piece by piece, as GCC 12 takes "literal" + std::string for an overlap.
       std::string text = "OnDense\n{\n\t\"";
       text += ssp::test_support::Repeat("\\s[1]", n);
       text += "\"\n}\n";
       return text;
     }},
};

// A YAYA ghost of kDictionaries dictionaries of the shape that make size bytes together, written
// into a folder of the temporary directory; returns the path of the first dictionary.
constexpr int kDictionaries = 8;
std::filesystem::path WriteYayaGhost(std::size_t size, const LspShape& shape) {
  namespace fs = std::filesystem;
  const fs::path master = fs::temp_directory_path() / "ssp_bench_lsp_ghost";
  fs::remove_all(master);
  fs::create_directories(master / "dic");
  std::ofstream(master / "descript.txt", std::ios::binary)
      << "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n";
  std::ofstream config(master / "yaya.txt", std::ios::binary);
  config << "charset, UTF-8\n";
  const std::string text = shape.make(size / kDictionaries);
  for (int k = 0; k < kDictionaries; ++k) {
    const std::string name = "talk" + std::to_string(k) + ".dic";
    config << "dic, dic/" << name << "\n";
    std::ofstream(master / "dic" / name, std::ios::binary) << text;
  }
  return master / "dic" / "talk0.dic";
}

// One character typed into (and taken back from) a dictionary at its start, up to its
// diagnostics: the ghost's other dictionaries are read with it, for what they define.
void BM_lsp_keystroke_dictionary(benchmark::State& state, const LspShape& shape) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  const std::filesystem::path dictionary =
      WriteYayaGhost(static_cast<std::size_t>(state.range(0)), shape);
  const std::string uri = ssp::lsp::UriOfPath(dictionary.string());
  std::size_t written = 0;
  ssp::lsp::Server server = BenchServer(lead_bytes, written);
  const std::string text = shape.make(static_cast<std::size_t>(state.range(0)) / kDictionaries);
  Json initialize = Message("initialize", Json::object());
  initialize["id"] = 1;
  const Json item{{"uri", uri}, {"languageId", "yaya"}, {"version", 1}, {"text", text}};
  server.HandleBatch(
      {FrameOf(initialize), FrameOf(Message("textDocument/didOpen", {{"textDocument", item}}))});
  TypeAndTakeBack(state, server, uri, " ");
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  std::filesystem::remove_all(dictionary.parent_path().parent_path());
}

// A ghost folder (ghost/master, shell/master) with one dictionary of size bytes and a shell of
// kShellSurfaces surfaces: a block with an element and an animation each, and their pictures.
constexpr int kShellSurfaces = 300;
std::filesystem::path WriteGhostWithShell(std::size_t size) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "ssp_bench_lsp_shell_ghost";
  fs::remove_all(root);
  fs::create_directories(root / "ghost" / "master");
  fs::create_directories(root / "shell" / "master");
  std::ofstream(root / "ghost" / "master" / "descript.txt", std::ios::binary)
      << "charset,UTF-8\ntype,ghost\nshiori,yaya.dll\n";
  std::ofstream(root / "ghost" / "master" / "yaya.txt", std::ios::binary)
      << "charset, UTF-8\ndic, talk.dic\n";
  std::ofstream(root / "ghost" / "master" / "talk.dic", std::ios::binary)
      << ssp::test_support::YayaGhost(size);
  std::ofstream(root / "shell" / "master" / "descript.txt", std::ios::binary)
      << "charset,UTF-8\nname,master\n";
  std::ofstream surfaces(root / "shell" / "master" / "surfaces.txt", std::ios::binary);
  surfaces << "charset,UTF-8\ndescript\n{\nversion,1\n}\n";
  for (int id = 0; id < kShellSurfaces; ++id) {
    surfaces << "surface" << id << "\n{\n  element0,base,surface" << id << ".png,0,0\n"
             << "  animation1.interval,sometimes\n  animation1.pattern0,overlay," << id
             << ",50,0,0\n}\n";
    std::ofstream(root / "shell" / "master" / ("surface" + std::to_string(id) + ".png"));
  }
  return root / "ghost" / "master" / "talk.dic";
}

// The same keystroke as BM_lsp_keystroke_dictionary in a ghost whose shell the check reads; with
// the hover of a \s tag and the completion of \s[ after each change, as an editor asks them.
void BM_lsp_keystroke_ghost_shell(benchmark::State& state, bool hover_and_complete) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  const std::filesystem::path dictionary =
      WriteGhostWithShell(static_cast<std::size_t>(state.range(0)));
  const std::string uri = ssp::lsp::UriOfPath(dictionary.string());
  std::size_t written = 0;
  ssp::lsp::Server server = BenchServer(lead_bytes, written);
  // A line at the start that shows a surface and opens \s[ at its end.
  const std::string text = "OnShow\n{\n\t\"\\0\\s[5]\\1\\s[\"\n}\n" +
                           ssp::test_support::YayaGhost(static_cast<std::size_t>(state.range(0)));
  Json initialize = Message("initialize", Json::object());
  initialize["id"] = 1;
  const Json item{{"uri", uri}, {"languageId", "yaya"}, {"version", 1}, {"text", text}};
  server.HandleBatch(
      {FrameOf(initialize), FrameOf(Message("textDocument/didOpen", {{"textDocument", item}}))});
  std::int64_t version = 1;
  int id = 2;
  const auto request = [&](const char* method, int line, int character) {
    Json m = Message(method, {{"textDocument", {{"uri", uri}}},
                              {"position", {{"line", line}, {"character", character}}}});
    m["id"] = id++;
    return FrameOf(m);
  };
  for (auto _ : state) {
    // A space typed at the start, then taken back, a change per iteration.
    const bool insert = ++version % 2 == 0;
    const Json change{{"range",
                       {{"start", {{"line", 0}, {"character", 0}}},
                        {"end", {{"line", 0}, {"character", insert ? 0 : 1}}}}},
                      {"text", insert ? " " : ""}};
    std::vector<ssp::lsp::Frame> frames = {FrameOf(
        Message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                           {"contentChanges", Json::array({change})}}))};
    if (hover_and_complete) {
      frames.push_back(request("textDocument/hover", 2, 6));
      frames.push_back(request("textDocument/completion", 2, 13));
    }
    server.HandleBatch(std::move(frames));
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  std::filesystem::remove_all(dictionary.parent_path().parent_path().parent_path());
}

const bool kRegistered = [] {
  for (const LspShape& shape : kShapes)
    for (const auto& [name, run] : {std::pair{"BM_lsp_open/", &BM_lsp_open},
                                    std::pair{"BM_lsp_keystroke/", &BM_lsp_keystroke}})
      benchmark::RegisterBenchmark((std::string(name) + shape.name).c_str(), run, shape)
          ->Arg(1 << 20)
          ->Arg(10 << 20)
          ->Unit(benchmark::kMillisecond);
  for (const LspShape& shape : kDictionaryShapes)
    benchmark::RegisterBenchmark((std::string("BM_lsp_keystroke_dictionary/") + shape.name).c_str(),
                                 BM_lsp_keystroke_dictionary, shape)
        ->Arg(1 << 20)
        ->Arg(8 << 20)
        ->Unit(benchmark::kMillisecond);
  for (const bool asks : {false, true})
    benchmark::RegisterBenchmark(asks ? "BM_lsp_keystroke_ghost_shell/hover_and_completion"
                                      : "BM_lsp_keystroke_ghost_shell/change_only",
                                 BM_lsp_keystroke_ghost_shell, asks)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
