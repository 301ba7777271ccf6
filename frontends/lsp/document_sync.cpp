#include <optional>
#include <utility>
#include <vector>

#include "protocol.h"
#include "server.h"

namespace ssp::lsp {

Server::OpenDocument& Server::DocumentAt(std::string_view uri) {
  const auto it = documents_.find(uri);
  if (it == documents_.end()) BadParams("the document " + std::string(uri) + " is not open");
  return it->second;
}

void Server::DidOpen(const Json& params) {
  const DidOpenParams read = ReadDidOpenParams(params);
  OpenDocument& open = documents_[std::string(read.uri)];
  open = OpenDocument{};
  open.uri = read.uri;
  open.text = read.text;
  open.version = read.version;
  ForgetDictionary(read.uri);  // its text stands for its file while it is open
}

void Server::DidChange(const Json& params) {
  // Every change is read before any is applied, so that a bad one leaves the text as it was.
  const DidChangeParams read = ReadDidChangeParams(params);
  OpenDocument& open = DocumentAt(read.uri);
  for (const ContentChange& change : read.changes)
    ApplyChange(open.text, change.range, change.text, encoding_);
  open.version = read.version;
  open.analysed = open.published = false;
}

void Server::DidClose(const Json& params) {
  const std::string uri(ReadDocumentUri(params));
  if (documents_.erase(uri) != 0) Publish(uri, Json::array(), nullptr);
  ForgetDictionary(uri);  // the file may not hold what the editor held
}

void Server::DidSave(const Json& params) {
  const std::string_view uri = ReadDocumentUri(params);
  // A saved ssparse.toml or pattern file in use changes how every document is checked.
  if (IsSettingsFile(uri)) ReloadSettingsFiles();
  // A file may change within its time stamp's step without changing its size.
  ForgetDictionary(uri);
}

}  // namespace ssp::lsp
