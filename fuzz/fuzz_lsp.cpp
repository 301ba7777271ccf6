// The language server on fuzzed streams: whatever the bytes and however they are cut into
// reads, the reader and the dispatcher never fail, and everything the server writes is a framed
// JSON-RPC message.
#include <string>
#include <vector>

#include "SsParser.h"
#include "builtin_elements.h"
#include "builtin_patterns.h"
#include "code_pages.h"
#include "fuzz_input.h"
#include "json_rpc.h"
#include "server.h"

namespace {

using namespace ssp;

ssp::ScriptElements EngineElements(std::string_view cp932, const lsp::ParseSetup& setup) {
  static const TSsLeadBytes kLeadBytes = ssp::language::LeadBytesOfCodePage(932);
  return ssp::ScriptElements::From(
      cp932, ssp::test_support::EngineElements<Element>(
                 std::string(cp932), kLeadBytes,
                 {setup.tags, setup.metas, setup.leave_escape, setup.escape_invalid_meta}));
}

// Every message the server wrote is a header and a JSON body of the announced length.
void CheckOutput(const std::string& out) {
  lsp::MessageReader reader;
  reader.Feed(out);
  while (std::optional<lsp::Frame> frame = reader.Next()) {
    FUZZ_CHECK(!frame->bad_header);
    FUZZ_CHECK(!lsp::Json::parse(frame->body, nullptr, false).is_discarded());
  }
  FUZZ_CHECK(reader.Pending() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // How many bytes each read takes (0: the whole stream at once).
  const std::size_t chunk = in.Byte() % 64;
  const std::string stream = in.Rest();
  std::string out;
  lsp::Server server({.parse = EngineElements,
                      .builtin_tags = ssp::kBuiltinTags,
                      .builtin_metas = ssp::kBuiltinMetas,
                      .double_byte = true,
                      .version = "fuzz"},
                     [&out](const std::string& framed) { out += framed; });
  lsp::MessageReader reader;
  for (std::size_t i = 0; i < stream.size() && !server.exited();) {
    const std::size_t n = chunk == 0 ? stream.size() : chunk;
    reader.Feed(std::string_view(stream).substr(i, n));
    i += n;
    std::vector<lsp::Frame> frames;
    while (std::optional<lsp::Frame> frame = reader.Next()) frames.push_back(std::move(*frame));
    server.HandleBatch(frames);
  }
  CheckOutput(out);
  return 0;
}
