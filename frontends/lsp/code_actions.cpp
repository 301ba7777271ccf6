#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

Json Server::CodeActions(const Json& params) {
  OpenDocument& open = DocumentAt(params);
  const std::string& uri = StringField(ObjectField(params, "textDocument"), "uri");
  const Json& diagnostics = Field(ObjectField(params, "context"), "diagnostics");
  if (!diagnostics.is_array()) BadParams("\"diagnostics\" must be an array");
  if (!open.analysed) Analyse(open);
  // The checker's edit of each diagnostic that the client names, known by its range and rule.
  Json actions = Json::array();
  for (const Json& diagnostic : diagnostics) {
    const Range range = RangeField(diagnostic, "range");
    const Json* code = OptionalField(diagnostic, "code");
    if (code == nullptr || !code->is_string()) continue;
    for (const QuickFix& fix : open.fixes) {
      if (fix.range != range || fix.rule != *code) continue;
      const Json edit{
          {"range", {{"start", PositionJson(fix.edit.start)}, {"end", PositionJson(fix.edit.end)}}},
          {"newText", fix.new_text}};
      actions.push_back({{"title", fix.title},
                         {"kind", "quickfix"},
                         {"diagnostics", Json::array({diagnostic})},
                         {"isPreferred", fix.safe},
                         {"edit", {{"changes", {{uri, Json::array({edit})}}}}}});
    }
  }
  return actions;
}

}  // namespace ssp::lsp
