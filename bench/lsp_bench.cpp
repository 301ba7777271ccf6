// The language server on a large document: opened, and one character typed at its start, each
// time up to the whole check and the diagnostics published, as an editor sees it. Parsed
// by the engine under the built-in set (the plug-in's work is the same parse).
#include <benchmark/benchmark.h>

#include "builtin_elements.h"
#include "code_pages.h"
#include "ghost_script.h"
#include "hostile_scripts.h"
#include "json_rpc.h"
#include "server.h"

namespace {

using ssparse::lsp::Json;

struct LspShape {
  const char* name;
  std::string (*make)(std::size_t size);  // UTF-8
};

// The ghost corpus as an editor holds it: UTF-8 with CR LF line ends.
std::string GhostUtf8(std::size_t size) {
  ssparse::SourceText source;
  source.file = ssp_bench::GhostScript(size);
  return source.Utf8At(0, source.file.size());
}

const LspShape kShapes[] = {
    {"ghost_corpus", GhostUtf8},
    // A finding every four bytes (200 published), lines ended by lone CRs.
    {"unknown_tags_lone_cr", [](std::size_t n) { return ssp_bench::Repeat("\\y\\k\r", n); }},
    // Emoji and double-byte text on one line: every position counted through wide characters.
    {"wide_characters_one_line",
     [](std::size_t n) { return ssp_bench::Repeat("\xf0\x9f\x98\x80\xe3\x81\x82\\y", n); }},
};

ssparse::lsp::Frame FrameOf(const Json& message) { return {false, message.dump()}; }

Json Message(const char* method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// A server that parses with the engine under the built-in set, counting what it writes.
ssparse::lsp::Server BenchServer(const TSsLeadBytes& lead_bytes, std::size_t& written) {
  ssparse::lsp::ServerOptions options{
      .parse =
          [&lead_bytes](std::string_view cp932, const ssparse::lsp::ParseSetup&) {
            return ssparse::ScriptElements::From(
                cp932,
                ssp_bench::BuiltinSetElements<ssparse::Element>(std::string(cp932), lead_bytes));
          },
      .builtin_tags = ssp::kBuiltinTags,
      .builtin_metas = ssp::kBuiltinMetas,
      .double_byte = true,
      .version = "bench"};
  return ssparse::lsp::Server(std::move(options),
                              [&written](const std::string& framed) { written += framed.size(); });
}

const char* const kUri = "file:///bench.txt";

// initialize, then the document opened with text.
std::vector<ssparse::lsp::Frame> OpenFrames(const std::string& text) {
  Json initialize = Message("initialize", Json::object());
  initialize["id"] = 1;
  const Json item{{"uri", kUri}, {"languageId", "sakura"}, {"version", 1}, {"text", text}};
  return {FrameOf(initialize), FrameOf(Message("textDocument/didOpen", {{"textDocument", item}}))};
}

// The document opened: its text read from the message, checked and the diagnostics published.
void BM_lsp_open(benchmark::State& state, const LspShape& shape) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  const std::string text = shape.make(static_cast<std::size_t>(state.range(0)));
  const std::vector<ssparse::lsp::Frame> frames = OpenFrames(text);
  std::size_t written = 0;
  for (auto _ : state) {
    ssparse::lsp::Server server = BenchServer(lead_bytes, written);
    server.HandleBatch(frames);
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_lsp_keystroke(benchmark::State& state, const LspShape& shape) {
  const TSsLeadBytes lead_bytes = ssp::language::LeadBytesOfCodePage(932);
  std::size_t written = 0;
  ssparse::lsp::Server server = BenchServer(lead_bytes, written);
  const std::string text = shape.make(static_cast<std::size_t>(state.range(0)));
  server.HandleBatch(OpenFrames(text));
  // A character typed and taken back in turn, so that the text stays the same size.
  std::int64_t version = 1;
  const Json first{{"line", 0}, {"character", 0}};
  for (auto _ : state) {
    ++version;
    const bool insert = version % 2 == 0;
    const Json end{{"line", 0}, {"character", insert ? 0 : 1}};
    const Json edit{{"range", {{"start", first}, {"end", end}}}, {"text", insert ? "a" : ""}};
    const Json textDocument{{"uri", kUri}, {"version", version}};
    const Json params{{"textDocument", textDocument}, {"contentChanges", Json::array({edit})}};
    server.HandleBatch({FrameOf(Message("textDocument/didChange", params))});
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

const bool kRegistered = [] {
  for (const LspShape& shape : kShapes)
    for (const auto& [name, run] : {std::pair{"BM_lsp_open/", &BM_lsp_open},
                                    std::pair{"BM_lsp_keystroke/", &BM_lsp_keystroke}})
      benchmark::RegisterBenchmark((std::string(name) + shape.name).c_str(), run, shape)
          ->Arg(1 << 20)
          ->Arg(10 << 20)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
