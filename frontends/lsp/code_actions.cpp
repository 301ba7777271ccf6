#include <algorithm>

#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

namespace {

bool Before(Position a, Position b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// Whether two ranges share a place, their ends included: a cursor at either end of a
// diagnostic, or inside it, touches it.
bool Touches(const Range& a, const Range& b) {
  return !Before(a.end, b.start) && !Before(b.end, a.start);
}

}  // namespace

Json Server::CodeActions(const Json& params) {
  const CodeActionParams read = ReadCodeActionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  if (!open.analysed) Analyse(open);
  // The checker's edits of the diagnostics that the request's range touches, or that the client
  // names by range and rule. The range is in the client's units, as the diagnostics were sent;
  // a client's copy of a diagnostic may not be (Neovim 0.7 sends its columns in bytes), so the
  // range decides where it is given.
  std::vector<QuickFixAction> actions;
  for (const QuickFix& fix : open.fixes) {
    const auto named = std::find_if(
        read.diagnostics.begin(), read.diagnostics.end(), [&](const CodeActionDiagnostic& d) {
          return d.code && d.range == fix.range && RuleName(fix.rule) == *d.code;
        });
    const bool named_by_client = named != read.diagnostics.end();
    if (!named_by_client && !(read.range && Touches(*read.range, fix.range))) continue;
    actions.push_back({fix.title, named_by_client ? named->json : &fix.diagnostic, fix.safe,
                       read.uri, fix.edit, fix.new_text});
  }
  return ToJson(actions);
}

}  // namespace ssp::lsp
