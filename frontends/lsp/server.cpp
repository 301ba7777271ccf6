/*
 * Takes client messages in batches and turns them into responses, notifications and changes of the
 * server's state. HandleBatch parses a whole batch before any of it is acted on, then passes the
 * messages in order to HandleMessage, which tells responses, notifications and requests apart.
 * Handlers return a result or throw, and HandleMessage alone turns the outcome into a reply or a
 * shown message. The flags for initialized, shut down and exited decide what is still accepted.
 * Work on diagnostics waits until the batch's messages are through, so several edits to one
 * document lead to one check.
 */
#include "server.h"

#include <set>
#include <utility>

#include "protocol.h"
#include "semantic_tokens.h"

namespace ssp::lsp {

namespace {

// The request id as a key of the set of cancelled ones: numbers and strings kept apart.
std::string IdKey(const Json& id) {
  // The prefix keeps the number 1 ("n1") apart from the string "1" ("s1"), so cancelling one
  // leaves the other alone.
  std::string key(1, id.is_string() ? 's' : 'n');
  key += id.is_string() ? id.get_ref<const std::string&>() : id.dump();
  return key;
}

// Null, fractions and structured values fail here; an error reply to such a message carries a null
// id instead.
bool IsId(const Json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

Server::Server(ServerOptions options, std::function<void(const std::string&)> send)
    : options_(std::move(options)), send_(std::move(send)) {}

void Server::HandleBatch(std::vector<Frame> frames) {
  // Comes before the messages, so that requests in this batch are already answered under the
  // changed settings.
  if (SettingsFilesChanged()) ReloadSettingsFiles();
  // Looked up anew for each batch, as a ghost's configuration may change.
  if (session_) session_->ForgetGhosts();
  // Each frame's message, or the parse error to answer it with.
  std::vector<std::pair<Json, const char*>> messages;
  // Holds for this batch only. Requests are answered one after another, so a cancellation that
  // arrives in a later batch finds its request already answered and has no effect.
  std::set<std::string> cancelled;
  for (Frame& frame : frames) {
    if (frame.bad_header) {
      messages.emplace_back(nullptr, "the header has no readable Content-Length");
      continue;
    }
    // With exceptions turned off, a malformed body gives a discarded value, so one bad frame does
    // not stop the rest of the batch.
    Json message = Json::parse(frame.body, nullptr, false);
    // Swapping with an empty string frees the memory, where clear() may keep the capacity; a large
    // document is then not held both as raw body and as parsed JSON.
    std::string().swap(frame.body);
    if (message.is_discarded()) {
      messages.emplace_back(nullptr, "the body is not JSON");
      continue;
    }
    // A cancellation applies to its request wherever in the batch that stands.
    if (message.is_object()) {
      const auto method = message.find("method");
      const auto params = message.find("params");
      if (method != message.end() && *method == "$/cancelRequest" && params != message.end() &&
          params->is_object()) {
        const auto id = params->find("id");
        if (id != params->end() && IsId(*id)) cancelled.insert(IdKey(*id));
      }
    }
    // A cancellation is queued as well, and later passes through HandleNotification without
    // effect.
    messages.emplace_back(std::move(message), nullptr);
  }
  for (auto& [message, parse_error] : messages) {
    // An exit earlier in the batch ends it: the messages behind it are neither handled nor
    // answered.
    if (exited_) return;
    if (parse_error != nullptr)
      Send(ErrorResponse(nullptr, error_code::kParseError, parse_error));
    else
      HandleMessage(message, cancelled);
    message = Json();  // a document's text in it is the document's own now
  }
  if (!exited_) PublishPending();
}

void Server::HandleMessage(const Json& message, const std::set<std::string>& cancelled) {
  if (!message.is_object()) {
    Send(ErrorResponse(nullptr, error_code::kInvalidRequest, "a message must be a JSON object"));
    return;
  }
  const auto method_it = message.find("method");
  const auto id_it = message.find("id");
  if (method_it == message.end()) {
    // The id's type is not checked here; HandleResponse drops one that is no integer.
    if (id_it != message.end() && (message.contains("result") || message.contains("error"))) {
      HandleResponse(message);
      return;
    }
    Send(ErrorResponse(id_it != message.end() && IsId(*id_it) ? *id_it : Json(nullptr),
                       error_code::kInvalidRequest, "a message needs a \"method\""));
    return;
  }
  // A message with a non-string method gets an error even if it has no id; the reply's id is then
  // null.
  if (!method_it->is_string() || (id_it != message.end() && !IsId(*id_it))) {
    Send(ErrorResponse(id_it != message.end() && IsId(*id_it) ? *id_it : Json(nullptr),
                       error_code::kInvalidRequest,
                       "\"method\" must be a string and \"id\" a number or a string"));
    return;
  }
  const std::string& method = method_it->get_ref<const std::string&>();
  // Stands in for absent params, so that handlers get an object. Params that are present are
  // passed as a reference into the message, whatever their type.
  static const Json kNoParams = Json::object();
  const auto params_it = message.find("params");
  const Json& params = params_it != message.end() ? *params_it : kNoParams;

  if (id_it == message.end()) {
    // A notification has no reply to carry an error, so the user is shown it, with the method's
    // name in front.
    try {
      HandleNotification(method, params);
    } catch (const ProtocolError& e) {
      ShowMessage(1, method + ": " + e.what());
    }
    return;
  }
  const Json& id = *id_it;
  // Tested before the handler runs, so a cancelled request changes no state.
  if (cancelled.contains(IdKey(id))) {
    Send(ErrorResponse(id, error_code::kRequestCancelled, "the request was cancelled"));
    return;
  }
  if (!initialized_ && method != "initialize") {
    Send(ErrorResponse(id, error_code::kServerNotInitialized,
                       "the server has not been initialized"));
    return;
  }
  // A ProtocolError brings its own code; other standard exceptions are reported as internal
  // errors, and the server goes on with the next message.
  try {
    Send(Response(id, HandleRequest(method, params)));
  } catch (const ProtocolError& e) {
    Send(ErrorResponse(id, e.code(), e.what()));
  } catch (const std::exception& e) {
    Send(ErrorResponse(id, error_code::kInternalError, e.what()));
  }
}

Json Server::HandleRequest(const std::string& method, const Json& params) {
  if (method == "initialize") {
    // Tested ahead of the shutdown flag, so a repeated initialize gets this message even after
    // shutdown.
    if (initialized_) throw ProtocolError(error_code::kInvalidRequest, "initialize was sent twice");
    return Initialize(params);
  }
  // Refuses a second shutdown too, as the flag is set by the first.
  if (shut_down_) throw ProtocolError(error_code::kInvalidRequest, "the server has been shut down");
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  if (method == "textDocument/semanticTokens/full") return SemanticTokens(params, false);
  if (method == "textDocument/semanticTokens/range") return SemanticTokens(params, true);
  if (method == "textDocument/semanticTokens/full/delta") return SemanticTokensDelta(params);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/codeAction") return CodeActions(params);
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/documentSymbol") return DocumentSymbols(params);
  if (method == "workspace/symbol") return WorkspaceSymbols(params);
  throw ProtocolError(error_code::kMethodNotFound, "no method " + method);
}

void Server::HandleNotification(const std::string& method, const Json& params) {
  // Handled ahead of the state check below, so a client can end the server at any time; without a
  // preceding shutdown the exit code is 1.
  if (method == "exit") {
    exited_ = true;
    exit_code_ = shut_down_ ? 0 : 1;
    return;
  }
  // Before initialize, and after shutdown, notifications are dropped.
  if (!initialized_ || shut_down_) return;
  if (method == "initialized") {
    if (configuration_capable_) AskConfiguration();
    if (watch_capable_) WatchFiles("ssparse-config", "**/" + std::string(kConfigFileName));
  } else if (method == "textDocument/didOpen") {
    DidOpen(params);
  } else if (method == "textDocument/didChange") {
    DidChange(params);
  } else if (method == "textDocument/didClose") {
    DidClose(params);
  } else if (method == "textDocument/didSave") {
    DidSave(params);
  } else if (method == "workspace/didChangeConfiguration") {
    // A client that can be asked is asked again, and what the notification itself carries is
    // ignored; the answer comes back through HandleResponse.
    if (configuration_capable_) {
      AskConfiguration();
    } else if (const Json* ours = ReadConfigurationSettings(params)) {
      ApplySettings(SettingsFrom(*ours));
    }
  } else if (method == "workspace/didChangeWatchedFiles") {
    bool settings_changed = false, dictionary_changed = false;
    for (const std::string_view uri : ReadChangedFileUris(params)) {
      // The calls stand left of the || on purpose. With the flag first, a second changed
      // dictionary would skip ForgetDictionary once the flag is true, and its old content would
      // stay in the session.
      settings_changed = IsSettingsFile(uri) || settings_changed;
      dictionary_changed = ForgetDictionary(uri) || dictionary_changed;
    }
    // A reload marks all open documents for a new check, so the dictionary branch has nothing to
    // add to it.
    if (settings_changed) {
      ReloadSettingsFiles();
    } else if (dictionary_changed) {
      // What one dictionary defines may change the findings of any other.
      for (auto& [uri, open] : documents_) open.analysed = open.published = false;
    }
  }
  // Any other notification ($/setTrace, $/progress, ...) needs nothing.
}

void Server::HandleResponse(const Json& message) {
  // Reading a const Json by key needs the key to exist; HandleMessage has made sure that it does.
  const Json& id = message["id"];
  if (!id.is_number_integer()) return;
  const std::int64_t n = id.get<std::int64_t>();
  // Answers to file watch registrations end here, as their ids are not put in the set. Erasing
  // also makes a second answer to the same id count for nothing.
  if (configuration_requests_.erase(n) == 0) return;
  // The newest answer is the one that counts; an error leaves the settings as they are.
  const auto result = message.find("result");
  // One section was asked for, so its settings are the first element of the array.
  if (result == message.end() || !result->is_array() || result->empty()) return;
  const Json& ours = (*result)[0];
  if (!ours.is_object()) return;
  try {
    ApplySettings(SettingsFrom(ours));
  } catch (const ProtocolError& e) {
    ShowMessage(1, std::string("ssparse settings: ") + e.what());
  }
}

Json Server::Initialize(const Json& params) {
  const InitializeParams read = ReadInitializeParams(params);
  Settings settings = settings_;
  // May throw on a wrong option. No member has been changed by then, so the server stays
  // uninitialized and the client can send initialize again.
  if (read.initialization_options != nullptr) settings = SettingsFrom(*read.initialization_options);
  std::string root;
  // The URI wins over the path: one that names no file gives an empty root, without falling back
  // to root_path.
  if (read.root_uri)
    root = PathOfUri(*read.root_uri).value_or("");
  else if (read.root_path)
    root = *read.root_path;
  initialized_ = true;
  encoding_ = read.position_encoding;
  configuration_capable_ = read.configuration;
  if (read.watch_files) watch_capable_ = *read.watch_files;
  root_path_ = root;
  // Follows the setting of root_path_, against which relative pattern file names are resolved.
  ApplySettings(std::move(settings));

  // A token's type is sent as an index into this array, so its order must match TokenType:
  // kTokenErrorTag is 2, and element 2 is "errorTag".
  Json legend_types = Json::array();
  for (const char* t : kTokenTypes) legend_types.push_back(t);
  return Json{{"capabilities",
               {{"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync",
                 {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
                {"hoverProvider", true},
                {"definitionProvider", true},
                {"referencesProvider", true},
                {"documentSymbolProvider", true},
                {"workspaceSymbolProvider", true},
                {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
                {"completionProvider",
                 {{"triggerCharacters", Json::array({"\\", "_", "!", "%", "[", ","})}}},
                {"semanticTokensProvider",
                 {{"legend", {{"tokenTypes", legend_types}, {"tokenModifiers", Json::array()}}},
                  {"full", {{"delta", true}}},
                  {"range", true}}}}},
              {"serverInfo", {{"name", "ssparse"}, {"version", options_.version}}}};
}

void Server::ShowMessage(int type, const std::string& text) {
  Send(Notification("window/showMessage", Json{{"type", type}, {"message", text}}));
}

}  // namespace ssp::lsp
