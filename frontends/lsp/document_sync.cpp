#include <optional>
#include <utility>
#include <vector>

#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

Server::OpenDocument& Server::DocumentAt(const Json& params) {
  const std::string& uri = StringField(ObjectField(params, "textDocument"), "uri");
  const auto it = documents_.find(uri);
  if (it == documents_.end()) BadParams("the document " + uri + " is not open");
  return it->second;
}

void Server::DidOpen(const Json& params) {
  const Json& item = ObjectField(params, "textDocument");
  const std::string& uri = StringField(item, "uri");
  const std::string& text = StringField(item, "text");
  const std::int64_t version = IntegerField(item, "version");
  OpenDocument& open = documents_[uri];
  open = OpenDocument{};
  open.uri = uri;
  open.text = text;
  open.version = version;
  ForgetDictionary(uri);  // its text stands for its file while it is open
}

void Server::DidChange(const Json& params) {
  OpenDocument& open = DocumentAt(params);
  const std::int64_t version = IntegerField(ObjectField(params, "textDocument"), "version");
  const Json& changes = Field(params, "contentChanges");
  if (!changes.is_array()) BadParams("\"contentChanges\" must be an array");
  // Every change is read before any is applied, so that a bad one leaves the text as it was.
  std::vector<std::pair<std::optional<Range>, const std::string*>> edits;
  for (const Json& change : changes) {
    std::optional<Range> range;
    if (OptionalField(change, "range") != nullptr) range = RangeField(change, "range");
    edits.emplace_back(range, &StringField(change, "text"));
  }
  for (const auto& [range, text] : edits) ApplyChange(open.text, range, *text, encoding_);
  open.version = version;
  open.analysed = open.published = false;
}

void Server::DidClose(const Json& params) {
  const std::string& uri = StringField(ObjectField(params, "textDocument"), "uri");
  if (documents_.erase(uri) != 0) Publish(uri, Json::array(), nullptr);
  ForgetDictionary(uri);  // the file may not hold what the editor held
}

void Server::DidSave(const Json& params) {
  const std::string& uri = StringField(ObjectField(params, "textDocument"), "uri");
  // A saved ssparse.toml or pattern file in use changes how every document is checked.
  if (IsSettingsFile(uri)) ReloadSettingsFiles();
  // A file may change within its time stamp's step without changing its size.
  ForgetDictionary(uri);
}

}  // namespace ssp::lsp
