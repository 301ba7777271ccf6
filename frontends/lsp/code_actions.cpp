#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

Json Server::CodeActions(const Json& params) {
  const CodeActionParams read = ReadCodeActionParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  if (!open.analysed) Analyse(open);
  // The checker's edit of each diagnostic that the client names, known by its range and rule.
  std::vector<QuickFixAction> actions;
  for (const CodeActionDiagnostic& diagnostic : read.diagnostics) {
    if (!diagnostic.code) continue;
    for (const QuickFix& fix : open.fixes) {
      if (fix.range != diagnostic.range || RuleName(fix.rule) != *diagnostic.code) continue;
      actions.push_back({fix.title, diagnostic.json, fix.safe, read.uri, fix.edit, fix.new_text});
    }
  }
  return ToJson(actions);
}

}  // namespace ssp::lsp
