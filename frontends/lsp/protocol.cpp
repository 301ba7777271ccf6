/*
 * Turns the parameters of client messages into typed structs, and typed results back into JSON.
 * The readers are built from a few small lookups that check presence and type, and these report
 * trouble through one throwing function, so a caller gets a filled struct or a ProtocolError. What
 * is read is mostly borrowed: views and Json pointers lead into params, which has to stay alive
 * and unchanged while the struct is in use. The writers go the other way and copy what they are
 * given, so their JSON stands on its own.
 */
#include "protocol.h"

#include <limits>

namespace ssp::lsp {

// Callers rely on this never returning: Field, for one, dereferences its iterator right after the
// check that leads here.
void BadParams(const std::string& message) {
  throw ProtocolError(error_code::kInvalidParams, message);
}

// A null value counts as present here and is refused only by the type check of the caller. The
// result refers into object, so no temporary may be passed.
const Json& Field(const Json& object, const char* key) {
  if (!object.is_object()) BadParams(std::string("an object with \"") + key + "\" was expected");
  const auto it = object.find(key);
  if (it == object.end()) BadParams(std::string("\"") + key + "\" is missing");
  return *it;
}

// An object that is no object gives nullptr instead of an error, which lets lookups be chained:
// with "general" set to 3, the search for "positionEncodings" simply finds nothing. Readers that
// want an error for a wrong type test it themselves.
const Json* OptionalField(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

const Json& ObjectField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (!value.is_object()) BadParams(std::string("\"") + key + "\" must be an object");
  return value;
}

const std::string& StringField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  if (!value.is_string()) BadParams(std::string("\"") + key + "\" must be a string");
  return value.get_ref<const std::string&>();
}

std::size_t UnsignedValue(const Json& value, const char* key) {
  // A non-negative number may be stored as signed when the Json was built in code and not parsed,
  // so both forms are taken. Floating-point numbers fail both tests: 1.0 is refused.
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
    BadParams(std::string("\"") + key + "\" must be an unsigned integer");
  const auto n = value.get<std::uint64_t>();
  // Clamped, not cut: where size_t has 32 bits, 4294967296 becomes 4294967295, while a plain cast
  // would wrap it to 0.
  return n > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                     : static_cast<std::size_t>(n);
}

std::size_t UnsignedField(const Json& object, const char* key) {
  return UnsignedValue(Field(object, key), key);
}

std::int64_t IntegerField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
  // This case has to come first, because is_number_integer is true for unsigned values too.
  // Without the limit check, 9223372036854775808 would turn negative in the conversion;
  // 9223372036854775807 still passes.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      BadParams(std::string("\"") + key + "\" is too large");
    return static_cast<std::int64_t>(n);
  }
  if (!value.is_number_integer()) BadParams(std::string("\"") + key + "\" must be an integer");
  return value.get<std::int64_t>();
}

Position PositionField(const Json& object, const char* key) {
  const Json& value = ObjectField(object, key);
  // Braces evaluate from left to right, so with both fields missing the error names "line".
  return {UnsignedField(value, "line"), UnsignedField(value, "character")};
}

Range RangeField(const Json& object, const char* key) {
  const Json& value = ObjectField(object, key);
  // The order of the two ends is not checked: an end before its start is passed on, and TokenData,
  // for example, raises such an end to the start.
  return {PositionField(value, "start"), PositionField(value, "end")};
}

Json PositionJson(Position p) { return Json{{"line", p.line}, {"character", p.character}}; }

Json RangeJson(const Range& range) {
  return {{"start", PositionJson(range.start)}, {"end", PositionJson(range.end)}};
}

InitializeParams ReadInitializeParams(const Json& params) {
  if (!params.is_object()) BadParams("the parameters of initialize must be an object");
  InitializeParams read;
  if (const Json* options = OptionalField(params, "initializationOptions")) {
    if (!options->is_object()) BadParams("\"initializationOptions\" must be an object");
    read.initialization_options = options;
  }
  if (const Json* capabilities = OptionalField(params, "capabilities")) {
    if (!capabilities->is_object()) BadParams("\"capabilities\" must be an object");
    if (const Json* general = OptionalField(*capabilities, "general")) {
      if (const Json* encodings = OptionalField(*general, "positionEncodings")) {
        if (!encodings->is_array()) BadParams("\"positionEncodings\" must be an array");
        // The client's order of preference plays no part: ["utf-16", "utf-8"] gives UTF-8. An
        // entry that is no string compares unequal and is skipped without an error.
        for (const Json& e : *encodings)
          if (e == "utf-8") read.position_encoding = PositionEncoding::kUtf8;
      }
    }
    if (const Json* workspace = OptionalField(*capabilities, "workspace")) {
      // A value that is no boolean reads as false here; is_boolean is tested first because get
      // would throw the library's own error, not a ProtocolError.
      if (const Json* c = OptionalField(*workspace, "configuration"))
        read.configuration = c->is_boolean() && c->get<bool>();
      // watch_files stays empty when the client says nothing about it, and holds false when it
      // sent something other than true.
      if (const Json* w = OptionalField(*workspace, "didChangeWatchedFiles"))
        if (const Json* dynamic = OptionalField(*w, "dynamicRegistration"))
          read.watch_files = dynamic->is_boolean() && dynamic->get<bool>();
    }
  }
  // A null rootUri counts as missing, so rootPath gets its turn. A rootUri of a wrong type is an
  // error even beside a good rootPath.
  if (const Json* uri = OptionalField(params, "rootUri")) {
    if (!uri->is_string()) BadParams("\"rootUri\" must be a string");
    read.root_uri = uri->get_ref<const std::string&>();
  } else if (const Json* path = OptionalField(params, "rootPath")) {
    if (!path->is_string()) BadParams("\"rootPath\" must be a string");
    read.root_path = path->get_ref<const std::string&>();
  }
  return read;
}

DidOpenParams ReadDidOpenParams(const Json& params) {
  const Json& item = ObjectField(params, "textDocument");
  DidOpenParams read;
  read.uri = StringField(item, "uri");
  read.text = StringField(item, "text");
  read.version = IntegerField(item, "version");
  return read;
}

DidChangeParams ReadDidChangeParams(const Json& params) {
  DidChangeParams read;
  read.uri = ReadDocumentUri(params);
  read.version = IntegerField(ObjectField(params, "textDocument"), "version");
  const Json& changes = Field(params, "contentChanges");
  if (!changes.is_array()) BadParams("\"contentChanges\" must be an array");
  read.changes.reserve(changes.size());
  // The order of the array is kept, since in the protocol the range of a change refers to the text
  // left by the changes before it.
  for (const Json& change : changes) {
    std::optional<Range> range;
    // A null range is treated like a missing one. A change that is no object also gets past this
    // test, and StringField then refuses it.
    if (OptionalField(change, "range") != nullptr) range = RangeField(change, "range");
    read.changes.push_back({range, StringField(change, "text")});
  }
  return read;
}

std::string_view ReadDocumentUri(const Json& params) {
  return StringField(ObjectField(params, "textDocument"), "uri");
}

TextDocumentPositionParams ReadTextDocumentPositionParams(const Json& params) {
  const std::string_view uri = ReadDocumentUri(params);
  return {uri, PositionField(params, "position")};
}

ReferenceParams ReadReferenceParams(const Json& params) {
  ReferenceParams read;
  read.uri = ReadDocumentUri(params);
  read.position = PositionField(params, "position");
  // Without a context, include_declaration keeps its default of false and References lists the
  // raises alone.
  if (const Json* context = OptionalField(params, "context")) {
    if (!context->is_object()) BadParams("\"context\" must be an object");
    if (const Json* include = OptionalField(*context, "includeDeclaration")) {
      if (!include->is_boolean()) BadParams("\"includeDeclaration\" must be a boolean");
      read.include_declaration = include->get<bool>();
    }
  }
  return read;
}

std::string_view ReadWorkspaceSymbolQuery(const Json& params) {
  return StringField(params, "query");
}

Json ToJson(const Location& location) {
  return Json{{"uri", location.uri}, {"range", RangeJson(location.range)}};
}

Json ToJson(const std::vector<DocumentSymbol>& symbols) {
  // Starting from an array makes an empty list come out as [], where a default Json would be null.
  Json out = Json::array();
  for (const DocumentSymbol& s : symbols)
    out.push_back(Json{{"name", s.name},
                       {"kind", s.kind},
                       {"range", RangeJson(s.range)},
                       {"selectionRange", RangeJson(s.selection)}});
  return out;
}

Json ToJson(const std::vector<WorkspaceSymbol>& symbols) {
  Json out = Json::array();
  for (const WorkspaceSymbol& s : symbols)
    out.push_back(Json{{"name", s.name}, {"kind", s.kind}, {"location", ToJson(s.location)}});
  return out;
}

SemanticTokensParams ReadSemanticTokensParams(const Json& params, bool ranged) {
  SemanticTokensParams read;
  read.uri = ReadDocumentUri(params);
  // Unless ranged is set, a range in the message is neither read nor checked.
  if (ranged) read.range = RangeField(params, "range");
  return read;
}

SemanticTokensDeltaParams ReadSemanticTokensDeltaParams(const Json& params) {
  SemanticTokensDeltaParams read;
  read.uri = ReadDocumentUri(params);
  read.previous_result_id = StringField(params, "previousResultId");
  return read;
}

CodeActionParams ReadCodeActionParams(const Json& params) {
  CodeActionParams read;
  read.uri = ReadDocumentUri(params);
  if (OptionalField(params, "range") != nullptr) read.range = RangeField(params, "range");
  const Json& diagnostics = Field(ObjectField(params, "context"), "diagnostics");
  if (!diagnostics.is_array()) BadParams("\"diagnostics\" must be an array");
  for (const Json& diagnostic : diagnostics) {
    CodeActionDiagnostic& d = read.diagnostics.emplace_back();
    d.range = RangeField(diagnostic, "range");
    // The protocol also allows a number as code; it leaves d.code empty and raises no error.
    if (const Json* code = OptionalField(diagnostic, "code"); code != nullptr && code->is_string())
      d.code = code->get_ref<const std::string&>();
    // Points at the element inside params, not at the loop's copy, so it stays valid after the
    // loop for as long as the message does.
    d.json = &diagnostic;
  }
  return read;
}

// Never raises: settings that are missing, null or no object all end in nullptr, as does a null
// "ssparse".
const Json* ReadConfigurationSettings(const Json& params) {
  const Json* settings = OptionalField(params, "settings");
  return settings != nullptr ? OptionalField(*settings, "ssparse") : nullptr;
}

std::vector<std::string_view> ReadChangedFileUris(const Json& params) {
  const Json& changes = Field(params, "changes");
  if (!changes.is_array()) BadParams("\"changes\" must be an array");
  std::vector<std::string_view> uris;
  for (const Json& change : changes) uris.push_back(StringField(change, "uri"));
  return uris;
}

Json ToJson(const Diagnostic& diagnostic) {
  Json json{{"range", RangeJson(diagnostic.range)},
            {"severity", diagnostic.severity},
            {"source", "ssparse"},
            {"message", diagnostic.message}};
  // Left out when there is none, so that no null code is sent.
  if (diagnostic.code) json["code"] = *diagnostic.code;
  return json;
}

Json ToJson(const HoverResult& hover) {
  return Json{{"contents", {{"kind", "markdown"}, {"value", hover.markdown}}},
              {"range", RangeJson(hover.range)}};
}

Json ToJson(const CompletionList& list) {
  // Built once, as all items replace the same range; each takes a copy.
  const Json range = RangeJson(list.range);
  Json items = Json::array();
  for (const CompletionItem& c : list.items)
    items.push_back({{"label", c.label},
                     {"kind", c.kind},
                     {"detail", c.detail},
                     {"filterText", c.filter},
                     {"insertTextFormat", 2},  // a snippet
                     {"textEdit", {{"range", range}, {"newText", c.snippet}}}});
  // A complete list lets the client narrow it by filterText as the user types on, without a new
  // request.
  return Json{{"isIncomplete", false}, {"items", std::move(items)}};
}

Json ToJson(const std::vector<QuickFixAction>& actions) {
  Json json = Json::array();
  for (const QuickFixAction& a : actions) {
    // One edit per action, filed under the document's URI as key of "changes". The diagnostic is
    // dereferenced and copied below, so it must not be null and its message must still be alive.
    const Json edit{{"range", RangeJson(a.edit)}, {"newText", a.new_text}};
    json.push_back({{"title", a.title},
                    {"kind", "quickfix"},
                    {"diagnostics", Json::array({*a.diagnostic})},
                    {"isPreferred", a.preferred},
                    {"edit", {{"changes", {{a.uri, Json::array({edit})}}}}}});
  }
  return json;
}

}  // namespace ssp::lsp
