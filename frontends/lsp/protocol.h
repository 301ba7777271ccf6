// What the server reads from the protocol's JSON and writes to it: the parameters of the requests
// and notifications it takes, the results it answers with, and the error a request is answered
// with when its parameters are wrong. A reader checks the type of each field it reads, in the
// order given, and raises InvalidParams for the first one that is missing or of another type;
// the string views of what it reads point into the message, which outlives its handling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "documents.h"
#include "json_rpc.h"

namespace ssp::lsp {

// A request that cannot be answered with a result: the error code and message to answer with.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Raises the InvalidParams error with message.
[[noreturn]] void BadParams(const std::string& message);

// The fields of params, each read with a check of its type: a missing or wrong-typed field is
// an InvalidParams error that names it.
const Json& Field(const Json& object, const char* key);
// The field, or none when it is missing or null (or object is no object).
const Json* OptionalField(const Json& object, const char* key);
const Json& ObjectField(const Json& object, const char* key);
const std::string& StringField(const Json& object, const char* key);
// An unsigned integer, as large as a size can be at most.
std::size_t UnsignedValue(const Json& value, const char* key);
std::size_t UnsignedField(const Json& object, const char* key);
std::int64_t IntegerField(const Json& object, const char* key);
Position PositionField(const Json& object, const char* key);
Range RangeField(const Json& object, const char* key);

Json PositionJson(Position p);
Json RangeJson(const Range& range);

// initialize: what the client can do and how it wants to be served.
struct InitializeParams {
  const Json* initialization_options = nullptr;  // an object: the settings, read by SettingsFrom
  PositionEncoding position_encoding = PositionEncoding::kUtf16;  // utf-8 when the client offers it
  bool configuration = false;       // the client answers workspace/configuration
  std::optional<bool> watch_files;  // it registers file watchers that the server asks for
  std::optional<std::string_view> root_uri, root_path;  // rootUri, else rootPath
};
InitializeParams ReadInitializeParams(const Json& params);

// textDocument/didOpen.
struct DidOpenParams {
  std::string_view uri, text;
  std::int64_t version = 0;
};
DidOpenParams ReadDidOpenParams(const Json& params);

// One of the contentChanges of textDocument/didChange: no range replaces the whole text.
struct ContentChange {
  std::optional<Range> range;
  std::string_view text;
};
struct DidChangeParams {
  std::string_view uri;
  std::int64_t version = 0;
  std::vector<ContentChange> changes;
};
DidChangeParams ReadDidChangeParams(const Json& params);

// The document of didClose, didSave and every request on one document: textDocument.uri.
std::string_view ReadDocumentUri(const Json& params);

// textDocument/hover and textDocument/completion.
struct TextDocumentPositionParams {
  std::string_view uri;
  Position position;
};
TextDocumentPositionParams ReadTextDocumentPositionParams(const Json& params);

// textDocument/references: the place, and whether the definition is among the answers.
struct ReferenceParams {
  std::string_view uri;
  Position position;
  bool include_declaration = false;
};
ReferenceParams ReadReferenceParams(const Json& params);

// workspace/symbol: the query typed.
std::string_view ReadWorkspaceSymbolQuery(const Json& params);

// A place in a file: Location.
struct Location {
  std::string uri;
  Range range;
};
Json ToJson(const Location& location);

// The protocol's SymbolKind of a function and of an event.
inline constexpr int kSymbolFunction = 12;
inline constexpr int kSymbolEvent = 24;

// A symbol of a document (DocumentSymbol, without children): range covers its header,
// selection its name.
struct DocumentSymbol {
  std::string name;
  int kind = kSymbolFunction;
  Range range, selection;
};
Json ToJson(const std::vector<DocumentSymbol>& symbols);

// A symbol of the workspace (SymbolInformation).
struct WorkspaceSymbol {
  std::string name;
  int kind = kSymbolFunction;
  Location location;
};
Json ToJson(const std::vector<WorkspaceSymbol>& symbols);

// textDocument/semanticTokens/full, and /range with ranged.
struct SemanticTokensParams {
  std::string_view uri;
  std::optional<Range> range;
};
SemanticTokensParams ReadSemanticTokensParams(const Json& params, bool ranged);

// textDocument/semanticTokens/full/delta: the tokens since those of previousResultId.
struct SemanticTokensDeltaParams {
  std::string_view uri, previous_result_id;
};
SemanticTokensDeltaParams ReadSemanticTokensDeltaParams(const Json& params);

// textDocument/codeAction: the diagnostics that the client asks fixes for, each by its range and
// code, and as it was sent (an action names it again).
struct CodeActionDiagnostic {
  Range range;
  std::optional<std::string_view> code;  // none where it is no string
  const Json* json = nullptr;
};
struct CodeActionParams {
  std::string_view uri;
  std::optional<Range> range;  // the selection, or the cursor as an empty range
  std::vector<CodeActionDiagnostic> diagnostics;
};
CodeActionParams ReadCodeActionParams(const Json& params);

// workspace/didChangeConfiguration: settings.ssparse, where the client sent it.
const Json* ReadConfigurationSettings(const Json& params);

// workspace/didChangeWatchedFiles: the URIs of the files changed.
std::vector<std::string_view> ReadChangedFileUris(const Json& params);

// A diagnostic as textDocument/publishDiagnostics sends it, from "ssparse".
struct Diagnostic {
  Range range;
  int severity = 1;                 // 1 error, 2 warning, 3 information, 4 hint
  std::optional<std::string> code;  // the rule
  std::string message;
};
Json ToJson(const Diagnostic& diagnostic);

// A hover: markdown over range.
struct HoverResult {
  std::string markdown;
  Range range;
};
Json ToJson(const HoverResult& hover);

// A completion item: a snippet that replaces the text of the list's range.
struct CompletionItem {
  std::string label, detail, filter, snippet;
  int kind = 15;  // the protocol's CompletionItemKind: 15 a snippet, 14 a keyword, 23 an event
};
struct CompletionList {
  Range range;
  std::vector<CompletionItem> items;
};
Json ToJson(const CompletionList& list);

// A quick fix: one edit of the document at uri for the diagnostic as the client sent it.
struct QuickFixAction {
  std::string_view title;
  const Json* diagnostic = nullptr;
  bool preferred = false;
  std::string_view uri;
  Range edit;
  std::string_view new_text;
};
Json ToJson(const std::vector<QuickFixAction>& actions);

}  // namespace ssp::lsp
