#include "server.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "tag_help.h"
#include "script_source.h"
#include "text_encoding.h"

namespace ssp::lsp {

namespace {

// A request that cannot be answered with a result: the error code and message to answer with.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

[[noreturn]] void BadParams(const std::string& message) {
  throw ProtocolError(error_code::kInvalidParams, message);
}

// The fields of params, each read with a check of its type: a missing or wrong-typed field is
// an InvalidParams error that names it.
const Json& Field(const Json& object, const char* key) {
  if (!object.is_object()) BadParams(std::string("an object with \"") + key + "\" was expected");
  const auto it = object.find(key);
  if (it == object.end()) BadParams(std::string("\"") + key + "\" is missing");
  return *it;
}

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
  if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
    BadParams(std::string("\"") + key + "\" must be an unsigned integer");
  const auto n = value.get<std::uint64_t>();
  return n > std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                     : static_cast<std::size_t>(n);
}

std::size_t UnsignedField(const Json& object, const char* key) {
  return UnsignedValue(Field(object, key), key);
}

std::int64_t IntegerField(const Json& object, const char* key) {
  const Json& value = Field(object, key);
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
  return {UnsignedField(value, "line"), UnsignedField(value, "character")};
}

Range RangeField(const Json& object, const char* key) {
  const Json& value = ObjectField(object, key);
  return {PositionField(value, "start"), PositionField(value, "end")};
}

Json PositionJson(Position p) { return Json{{"line", p.line}, {"character", p.character}}; }

// The request id as a key of the set of cancelled ones: numbers and strings kept apart.
std::string IdKey(const Json& id) {
  std::string key(1, id.is_string() ? 's' : 'n');
  key += id.is_string() ? id.get_ref<const std::string&>() : id.dump();
  return key;
}

bool IsId(const Json& id) { return id.is_string() || id.is_number_integer(); }

// The semantic token types, in the order of the legend.
enum TokenType : std::uint32_t {
  kTokenTag,
  kTokenMetaWord,
  kTokenErrorTag,
  kTokenText,
  kTokenParameter,
  kTokenEscape,
};
const char* const kTokenTypes[] = {"keyword", "variable",  "errorTag",
                                   "string",  "parameter", "escapeSequence"};

// Semantic tokens in the protocol's relative form, one line at most each.
class TokenWriter {
 public:
  TokenWriter(std::string_view text, PositionEncoding encoding)
      : text_(text), walker_(text, encoding) {}

  // The bytes [begin, end) as tokens of type, cut at line ends; begins are never before the end
  // of the last token.
  void Add(std::size_t begin, std::size_t end, TokenType type) {
    while (begin < end) {
      std::size_t stop = begin;
      while (stop < end && !IsLineEnd(text_[stop])) ++stop;
      if (stop > begin) {
        const Position from = walker_.At(begin);
        const Position to = walker_.At(stop);
        if (to.character > from.character) {
          const std::size_t delta_line = from.line - last_.line;
          data_.push_back(delta_line);
          data_.push_back(delta_line == 0 ? from.character - last_.character : from.character);
          data_.push_back(to.character - from.character);
          data_.push_back(type);
          data_.push_back(0);
          last_ = from;
        }
      }
      begin = stop;
      while (begin < end && IsLineEnd(text_[begin])) ++begin;
    }
  }

  std::vector<std::size_t> Take() { return std::move(data_); }

 private:
  std::string_view text_;
  PositionWalker walker_;
  Position last_;
  std::vector<std::size_t> data_;
};

// The tokens of one element: a tag's name, its bracketed parameters and the escapes in them; a
// text run with its \\ and \% pairs as escapes. Tokens has Add(begin, end, type), as TokenWriter.
template <class Tokens>
void AddElementTokens(Tokens& tokens, std::string_view text, const ElementSpan& span) {
  const std::size_t begin = span.offset, end = std::size_t{span.offset} + span.length;
  switch (span.kind) {
    case ElementKind::kMetaChar:
      tokens.Add(begin, end, kTokenMetaWord);
      return;
    case ElementKind::kError:
      tokens.Add(begin, end, kTokenErrorTag);
      return;
    case ElementKind::kString: {
      std::size_t run = begin;
      for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\\' || i + 1 >= end || (text[i + 1] != '\\' && text[i + 1] != '%'))
          continue;
        tokens.Add(run, i, kTokenText);
        tokens.Add(i, i + 2, kTokenEscape);
        run = ++i + 1;
      }
      tokens.Add(run, end, kTokenText);
      return;
    }
    case ElementKind::kTag:
      break;
  }
  // A tag: its name up to the first "[", then each parameter's content between its brackets.
  std::size_t i = begin + 1;
  while (i < end && text[i] != '[') ++i;
  tokens.Add(begin, i, kTokenTag);
  while (i < end) {
    if (text[i] != '[') {
      const std::size_t from = i;
      while (i < end && text[i] != '[') ++i;
      tokens.Add(from, i, kTokenTag);
      continue;
    }
    tokens.Add(i, i + 1, kTokenTag);
    std::size_t run = ++i;
    while (i < end && text[i] != ']') {
      if (text[i] == '\\' && i + 1 < end) {
        tokens.Add(run, i, kTokenParameter);
        tokens.Add(i, i + 2, kTokenEscape);
        i += 2;
        run = i;
        continue;
      }
      ++i;
    }
    tokens.Add(run, i, kTokenParameter);
    if (i < end) {
      tokens.Add(i, i + 1, kTokenTag);
      ++i;
    }
  }
}

// The tokens of an element of a script in a dictionary, kept where they are the dictionary's
// own bytes: what a placeholder or a macro's text stands for has none.
class ScriptTokenWriter {
 public:
  ScriptTokenWriter(const ScriptSpans& found, std::string_view dictionary,
                    std::vector<ScriptToken>& out)
      : found_(found), dictionary_(dictionary), out_(out) {}

  void Element(std::uint32_t element, std::size_t begin) {
    element_ = element;
    element_begin_ = begin;
  }

  void Add(std::size_t begin, std::size_t end, TokenType type) {
    for (std::size_t i = begin; i < end;) {
      const std::size_t run_end = DictionaryRunEnd(found_.script, dictionary_, i, end);
      if (run_end == i) {
        ++i;
        continue;
      }
      out_.push_back({found_.script.origin[i], static_cast<std::uint32_t>(run_end - i), element_,
                      static_cast<std::uint32_t>(i - element_begin_),
                      static_cast<std::uint8_t>(type)});
      i = run_end;
    }
  }

 private:
  const ScriptSpans& found_;
  std::string_view dictionary_;
  std::vector<ScriptToken>& out_;
  std::uint32_t element_ = kNoScriptElement;
  std::size_t element_begin_ = 0;
};

// The tokens in file order, each byte in one: a literal that two scripts share (a function's
// -- groups) is said once.
void SortScriptTokens(std::vector<ScriptToken>& tokens, std::vector<ScriptElement>& elements) {
  const auto before = [](const ScriptToken& a, const ScriptToken& b) {
    return a.offset < b.offset;
  };
  // The scripts of most dictionaries come in file order: the sort and its buffer are spared
  // (3 % of BM_lsp_keystroke_dictionary/dense_tags_one_literal_8_dictionaries).
  if (!std::is_sorted(tokens.begin(), tokens.end(), before))
    std::stable_sort(tokens.begin(), tokens.end(), before);
  std::size_t kept = 0;
  for (const ScriptToken& t : tokens)
    if (kept == 0 || t.offset >= tokens[kept - 1].offset + tokens[kept - 1].length)
      tokens[kept++] = t;
  tokens.resize(kept);
  for (ScriptElement& e : elements) e.begin = std::numeric_limits<std::uint32_t>::max();
  for (const ScriptToken& t : tokens) {
    if (t.element == kNoScriptElement) continue;
    ScriptElement& e = elements[t.element];
    e.begin = std::min(e.begin, t.offset);
    e.end = std::max(e.end, t.offset + t.length);
  }
}

std::optional<ScriptCodePage> ScriptCodePageNamed(std::string_view name) {
  const std::optional<EncodingChoice> choice = EncodingChoiceNamed(name);
  if (!choice) return std::nullopt;
  return ScriptCodePageOf(*choice);
}

std::set<std::string> AllRules() {
  std::set<std::string> names;
  for (const Rule& r : Rules()) names.insert(r.name);
  return names;
}

// A regular file's bytes; none when it cannot be read (or is a device, which may never end).
std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The path of a file: URI as GhostFinder writes the paths of a ghost's files (absolute, normal).
std::optional<std::filesystem::path> NormalPathOfUri(std::string_view uri) {
  const std::optional<std::string> path = PathOfUri(uri);
  if (!path) return std::nullopt;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(*path, error).lexically_normal();
  if (error) return std::nullopt;
  return absolute;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a quick fix says it does: the text that the edit makes of the finding's place, where
// that is short and on one line, else the change itself.
std::string FixTitle(std::string_view text, const Finding& f, const Edit& edit) {
  const std::size_t begin = std::min(f.offset, edit.offset);
  const std::size_t end = std::max(f.offset + f.length, edit.offset + edit.length);
  const std::string_view old = text.substr(edit.offset, edit.length);
  std::string result(text.substr(begin, edit.offset - begin));
  result += edit.replacement;
  result += text.substr(edit.offset + edit.length, end - std::min(end, edit.offset + edit.length));
  constexpr std::size_t kShortTitle = 40;
  if (result.size() <= kShortTitle &&
      std::none_of(result.begin(), result.end(), [](char c) { return IsLineEnd(c); }))
    return "Write " + result;
  if (old.empty()) return "Insert " + edit.replacement;
  return "Replace " + std::string(old) + " with " + edit.replacement;
}

}  // namespace

std::optional<std::string> PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), uri.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); }))
    return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  uri.remove_prefix(slash);  // the authority, "localhost" or none
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() + 0 && HexValue(uri[i + 1]) >= 0 &&
        HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
#ifdef _WIN32
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

std::string UriOfPath(std::string_view path) {
  std::string uri = "file://";
#ifdef _WIN32
  uri += '/';
#endif
  constexpr const char* kHex = "0123456789ABCDEF";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
#ifdef _WIN32
    if (c == '\\') {
      uri += '/';
      continue;
    }
    if (c == ':') {
      uri += c;
      continue;
    }
#endif
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}

Server::Server(ServerOptions options, std::function<void(const std::string&)> send)
    : options_(std::move(options)), send_(std::move(send)) {}

void Server::HandleBatch(std::vector<Frame> frames) {
  if (SettingsFilesChanged()) ReloadSettingsFiles();
  ghosts_ = GhostFinder();
  // Each frame's message, or the parse error to answer it with.
  std::vector<std::pair<Json, const char*>> messages;
  std::set<std::string> cancelled;
  for (Frame& frame : frames) {
    if (frame.bad_header) {
      messages.emplace_back(nullptr, "the header has no readable Content-Length");
      continue;
    }
    Json message = Json::parse(frame.body, nullptr, false);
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
    messages.emplace_back(std::move(message), nullptr);
  }
  for (auto& [message, parse_error] : messages) {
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
    if (id_it != message.end() && (message.contains("result") || message.contains("error"))) {
      HandleResponse(message);
      return;
    }
    Send(ErrorResponse(id_it != message.end() && IsId(*id_it) ? *id_it : Json(nullptr),
                       error_code::kInvalidRequest, "a message needs a \"method\""));
    return;
  }
  if (!method_it->is_string() || (id_it != message.end() && !IsId(*id_it))) {
    Send(ErrorResponse(id_it != message.end() && IsId(*id_it) ? *id_it : Json(nullptr),
                       error_code::kInvalidRequest,
                       "\"method\" must be a string and \"id\" a number or a string"));
    return;
  }
  const std::string& method = method_it->get_ref<const std::string&>();
  static const Json kNoParams = Json::object();
  const auto params_it = message.find("params");
  const Json& params = params_it != message.end() ? *params_it : kNoParams;

  if (id_it == message.end()) {
    try {
      HandleNotification(method, params);
    } catch (const ProtocolError& e) {
      ShowMessage(1, method + ": " + e.what());
    }
    return;
  }
  const Json& id = *id_it;
  if (cancelled.contains(IdKey(id))) {
    Send(ErrorResponse(id, error_code::kRequestCancelled, "the request was cancelled"));
    return;
  }
  if (!initialized_ && method != "initialize") {
    Send(ErrorResponse(id, error_code::kServerNotInitialized,
                       "the server has not been initialized"));
    return;
  }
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
    if (initialized_) throw ProtocolError(error_code::kInvalidRequest, "initialize was sent twice");
    return Initialize(params);
  }
  if (shut_down_) throw ProtocolError(error_code::kInvalidRequest, "the server has been shut down");
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  if (method == "textDocument/semanticTokens/full") return SemanticTokens(params, false);
  if (method == "textDocument/semanticTokens/range") return SemanticTokens(params, true);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/codeAction") return CodeActions(params);
  throw ProtocolError(error_code::kMethodNotFound, "no method " + method);
}

void Server::HandleNotification(const std::string& method, const Json& params) {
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
    if (configuration_capable_) {
      AskConfiguration();
    } else if (const Json* settings = OptionalField(params, "settings")) {
      if (const Json* ours = OptionalField(*settings, "ssparse"))
        ApplySettings(SettingsFrom(*ours));
    }
  } else if (method == "workspace/didChangeWatchedFiles") {
    const Json& changes = Field(params, "changes");
    if (!changes.is_array()) BadParams("\"changes\" must be an array");
    bool settings_changed = false, dictionary_changed = false;
    for (const Json& change : changes) {
      const std::string& uri = StringField(change, "uri");
      settings_changed = IsSettingsFile(uri) || settings_changed;
      dictionary_changed = ForgetDictionary(uri) || dictionary_changed;
    }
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
  const Json& id = message["id"];
  if (!id.is_number_integer()) return;
  const std::int64_t n = id.get<std::int64_t>();
  if (configuration_requests_.erase(n) == 0) return;
  // The newest answer is the one that counts; an error leaves the settings as they are.
  const auto result = message.find("result");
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
  if (!params.is_object()) BadParams("the parameters of initialize must be an object");
  Settings settings = settings_;
  if (const Json* options = OptionalField(params, "initializationOptions")) {
    if (!options->is_object()) BadParams("\"initializationOptions\" must be an object");
    settings = SettingsFrom(*options);
  }
  PositionEncoding encoding = PositionEncoding::kUtf16;
  bool configuration = false;
  if (const Json* capabilities = OptionalField(params, "capabilities")) {
    if (!capabilities->is_object()) BadParams("\"capabilities\" must be an object");
    if (const Json* general = OptionalField(*capabilities, "general")) {
      if (const Json* encodings = OptionalField(*general, "positionEncodings")) {
        if (!encodings->is_array()) BadParams("\"positionEncodings\" must be an array");
        for (const Json& e : *encodings)
          if (e == "utf-8") encoding = PositionEncoding::kUtf8;
      }
    }
    if (const Json* workspace = OptionalField(*capabilities, "workspace")) {
      if (const Json* c = OptionalField(*workspace, "configuration"))
        configuration = c->is_boolean() && c->get<bool>();
      if (const Json* w = OptionalField(*workspace, "didChangeWatchedFiles"))
        if (const Json* dynamic = OptionalField(*w, "dynamicRegistration"))
          watch_capable_ = dynamic->is_boolean() && dynamic->get<bool>();
    }
  }
  std::string root;
  if (const Json* uri = OptionalField(params, "rootUri")) {
    if (!uri->is_string()) BadParams("\"rootUri\" must be a string");
    root = PathOfUri(uri->get<std::string>()).value_or("");
  } else if (const Json* path = OptionalField(params, "rootPath")) {
    if (!path->is_string()) BadParams("\"rootPath\" must be a string");
    root = path->get<std::string>();
  }
  initialized_ = true;
  encoding_ = encoding;
  configuration_capable_ = configuration;
  root_path_ = root;
  ApplySettings(std::move(settings));

  Json legend_types = Json::array();
  for (const char* t : kTokenTypes) legend_types.push_back(t);
  return Json{{"capabilities",
               {{"positionEncoding", encoding_ == PositionEncoding::kUtf8 ? "utf-8" : "utf-16"},
                {"textDocumentSync",
                 {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
                {"hoverProvider", true},
                {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
                {"completionProvider",
                 {{"triggerCharacters", Json::array({"\\", "_", "!", "%", "[", ","})}}},
                {"semanticTokensProvider",
                 {{"legend", {{"tokenTypes", legend_types}, {"tokenModifiers", Json::array()}}},
                  {"full", true},
                  {"range", true}}}}},
              {"serverInfo", {{"name", "ssparse"}, {"version", options_.version}}}};
}

Settings Server::SettingsFrom(const Json& object) const {
  Settings s = settings_;
  if (!object.is_object()) BadParams("the settings must be an object");
  const auto string_of = [&](const char* key) -> const std::string* {
    const Json* v = OptionalField(object, key);
    if (v == nullptr) return nullptr;
    if (!v->is_string()) BadParams(std::string("setting \"") + key + "\" must be a string");
    return &v->get_ref<const std::string&>();
  };
  const auto bool_of = [&](const char* key, bool& to) {
    const Json* v = OptionalField(object, key);
    if (v == nullptr) return;
    if (!v->is_boolean()) BadParams(std::string("setting \"") + key + "\" must be true or false");
    to = v->get<bool>();
  };
  if (const std::string* name = string_of("scriptEncoding")) {
    const std::optional<ScriptCodePage> page = ScriptCodePageNamed(*name);
    if (!page)
      BadParams("setting \"scriptEncoding\": '" + *name +
                "' is no encoding; use auto, cp932 or utf-8");
    s.script_code_page = *page;
  }
  if (const std::string* tags = string_of("tags")) s.tags_file = *tags;
  if (const std::string* metas = string_of("metas")) s.metas_file = *metas;
  bool no_leave_escape = !s.leave_escape;
  bool_of("noLeaveEscape", no_leave_escape);
  s.leave_escape = !no_leave_escape;
  bool_of("escapeInvalidMeta", s.escape_invalid_meta);
  const std::set<std::string> all = AllRules();
  // The client sends its whole word on rules each time: it replaces the one before.
  if (OptionalField(object, "noWarn") != nullptr || OptionalField(object, "warn") != nullptr)
    s.rules.clear();
  for (const auto& [key, level] :
       {std::pair{"noWarn", Level::kOff}, std::pair{"warn", Level::kDefault}}) {
    const Json* list = OptionalField(object, key);
    if (list == nullptr) continue;
    if (!list->is_array()) BadParams(std::string("setting \"") + key + "\" must be an array");
    for (const Json& name : *list) {
      if (!name.is_string() || (name != "all" && !all.contains(name.get<std::string>())))
        BadParams(std::string("setting \"") + key + "\" holds " + name.dump() +
                  ", which is no rule");
      s.rules.push_back({name.get<std::string>(), level});
    }
  }
  if (const Json* severities = OptionalField(object, "severity")) {
    if (!severities->is_object()) BadParams("setting \"severity\" must be an object");
    for (const auto& [rule, name] : severities->items()) {
      if (!all.contains(rule))
        BadParams("setting \"severity\" names " + rule + ", which is no rule");
      const int level = name == "error"         ? 1
                        : name == "warning"     ? 2
                        : name == "information" ? 3
                        : name == "hint"        ? 4
                                                : 0;
      if (level == 0)
        BadParams("setting \"severity\": " + name.dump() + " for " + rule +
                  " is no severity; use error, warning, information or hint");
      s.severities[rule] = level;
    }
  }
  if (const std::string* dialect = string_of("dialect")) {
    if (!IsDialectChoice(*dialect))
      BadParams("setting \"dialect\": '" + *dialect + "' is no dialect; use " + DialectChoices());
    s.dialect = *dialect;
  }
  if (const Json* max = OptionalField(object, "maxPerFile"))
    s.max_per_file = UnsignedValue(*max, "maxPerFile");
  return s;
}

void Server::ApplySettings(Settings settings) {
  settings_ = std::move(settings);
  ReloadSettingsFiles();
}

void Server::ReloadSettingsFiles() {
  for (const auto& [path, file] : pattern_files_) Publish(file.uri, Json::array(), nullptr);
  pattern_files_.clear();
  configs_ = ConfigFinder();
  settings_stamps_.clear();
  for (auto& [uri, open] : documents_) open.analysed = open.published = false;
}

bool Server::IsSettingsFile(const std::string& uri) const {
  const std::optional<std::string> path = PathOfUri(uri);
  if (path && std::filesystem::path(*path).filename() == kConfigFileName) return true;
  return std::any_of(pattern_files_.begin(), pattern_files_.end(),
                     [&](const auto& file) { return file.second.uri == uri; });
}

std::optional<Server::FileStamp> Server::StampOf(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return FileStamp{size, time};
}

void Server::Remember(const std::string& path) {
  if (!settings_stamps_.contains(path)) settings_stamps_[path] = StampOf(path);
}

bool Server::SettingsFilesChanged() const {
  return std::any_of(settings_stamps_.begin(), settings_stamps_.end(),
                     [](const auto& known) { return StampOf(known.first) != known.second; });
}

Server::DocumentSetup Server::SetupFor(const std::string& uri) {
  const ConfigFile* config = nullptr;
  std::string config_error;
  if (const std::optional<std::string> path = PathOfUri(uri)) {
    try {
      config = configs_.For(*path);
      if (config != nullptr) Remember(config->path);
    } catch (const ConfigError& e) {
      config_error = e.what();
    }
  }
  CommandLineChoices choices;
  choices.dialect = settings_.dialect;
  for (const bool tags : {true, false}) {
    const std::string& name = tags ? settings_.tags_file : settings_.metas_file;
    if (name.empty()) continue;
    std::filesystem::path path(name);
    if (path.is_relative() && !root_path_.empty()) path = std::filesystem::path(root_path_) / path;
    (tags ? choices.tags : choices.metas) = path.string();
  }
  DocumentSetup setup{SettingsFor(config, choices),
                      RuleLevels(config, settings_.rules, false),
                      {},
                      settings_.script_code_page,
                      std::move(config_error)};
  // The editor holds the text as Unicode: ssparse.toml's encoding says what the file is.
  if (setup.script_code_page == ScriptCodePage::kSameAsFile)
    setup.script_code_page = ScriptCodePageOf(setup.file.encoding);
  setup.parse.leave_escape = settings_.leave_escape;
  setup.parse.escape_invalid_meta = settings_.escape_invalid_meta;
  setup.parse.tags =
      PatternSetText(setup.file.patterns.tags, options_.builtin_tags,
                     [&](const std::string& path) { return PatternText(path, true, setup); });
  setup.parse.metas =
      PatternSetText(setup.file.patterns.metas, options_.builtin_metas,
                     [&](const std::string& path) { return PatternText(path, false, setup); });
  return setup;
}

std::string_view Server::PatternText(const std::string& path, bool tags,
                                     const DocumentSetup& setup) {
  if (const auto known = pattern_files_.find(path); known != pattern_files_.end())
    return known->second.cp932;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  PatternFile& file = pattern_files_[path];
  Remember(path);
  file.uri = UriOfPath(absolute);
  const std::string name = std::filesystem::path(absolute).filename().string();
  if (watch_capable_ && watched_names_.insert(name).second)
    WatchFiles("ssparse-patterns-" + name, "**/" + name);
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    ShowMessage(1,
                "ssparse: cannot read the pattern file " + absolute + "; the built-in set is used");
    file.cp932 = tags ? options_.builtin_tags : options_.builtin_metas;
    return file.cp932;
  }
  std::vector<EncodingProblem> problems;
  const SourceText source = DecodeSource(*bytes, setup.file.encoding, problems);
  file.cp932 = std::string(source.Cp932());
  // The pattern file's own findings, as check reports them, on the file.
  const std::vector<Finding> findings = setup.levels.Apply(CheckPatternFile(source, tags));
  Json diagnostics = Json::array();
  PositionWalker walker(source.file, encoding_);
  for (const Finding& f : findings) {
    const Position start = walker.At(f.offset);
    Position end = start;
    end.character += 1;
    diagnostics.push_back(DiagnosticOf(f, start, end));
  }
  Publish(file.uri, diagnostics, nullptr);
  return file.cp932;
}

void Server::WatchFiles(const std::string& id, const std::string& glob) {
  const Json watchers = Json::array({Json{{"globPattern", glob}}});
  Send(Request(
      next_request_id_++, "client/registerCapability",
      Json{{"registrations", Json::array({Json{{"id", id},
                                               {"method", "workspace/didChangeWatchedFiles"},
                                               {"registerOptions", {{"watchers", watchers}}}}})}}));
}

void Server::AskConfiguration() {
  const std::int64_t id = next_request_id_++;
  configuration_requests_.insert(id);
  Send(Request(id, "workspace/configuration",
               Json{{"items", Json::array({Json{{"section", "ssparse"}}})}}));
}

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

Json Server::NoteAtStart(int severity, const std::string& message) {
  return {{"range", {{"start", PositionJson({})}, {"end", PositionJson({})}}},
          {"severity", severity},
          {"source", "ssparse"},
          {"message", message}};
}

void Server::Analyse(OpenDocument& open) {
  open.analysed = true;
  open.published = false;
  // The last text's results go before the new ones are made, their storage with them.
  open.spans = {};
  open.script_tokens = {};
  open.script_elements = {};
  open.fixes = {};
  open.diagnostics = Json::array();
  const std::string& text = open.text;
  const DocumentSetup setup = SetupFor(open.uri);
  if (!setup.config_error.empty())
    open.diagnostics.push_back(NoteAtStart(1, setup.config_error + " (checked without it)"));
  const ScanSwitches switches{.leave_escape = setup.parse.leave_escape,
                              .escape_invalid_meta = setup.parse.escape_invalid_meta,
                              .double_byte = options_.double_byte};
  std::vector<Finding> findings;
  try {
    if (std::optional<std::vector<Finding>> in_dictionary =
            DictionaryFindings(open, setup, switches)) {
      findings = std::move(*in_dictionary);
    } else {
      const ScriptElementsOf elements_of = [&](std::string_view cp932) {
        return options_.parse(cp932, setup.parse);
      };
      // Only the findings that are published are made: a document full of mistakes would
      // otherwise cost hundreds of bytes for each.
      const FindingLimit limit{settings_.max_per_file, [&](std::string_view rule) {
                                 return setup.levels.Of(rule).has_value();
                               }};
      FileCheck check = CheckLentBytes(
          open.text, {EncodingChoice::kUtf8, setup.script_code_page, switches}, elements_of, limit);
      findings = setup.levels.Apply(std::move(check.findings));
      // Where each element stands, for highlighting, as the checker placed it.
      open.spans = std::move(check.spans);
    }
  } catch (const std::exception& e) {
    // The parse raised (a faulty pattern line) or its elements do not cover the text.
    open.spans.clear();
    open.script_tokens.clear();
    open.script_elements.clear();
    open.diagnostics.push_back(
        NoteAtStart(1, std::string("the document could not be parsed: ") + e.what()));
    return;
  }

  // Every start and end, of the findings and of their edits, placed in one pass over the text:
  // they are not in order, as a finding may reach past the start of the next.
  std::vector<const Finding*> shown;
  for (const Finding& f : findings) {
    if (settings_.max_per_file != 0 && shown.size() == settings_.max_per_file) break;
    shown.push_back(&f);
  }
  std::vector<std::pair<std::size_t, std::size_t>> offsets;  // offset, 4 * finding + which
  offsets.reserve(4 * shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Finding& f = *shown[i];
    offsets.emplace_back(f.offset, 4 * i);
    offsets.emplace_back(f.offset + f.length, 4 * i + 1);
    if (f.edit) {
      offsets.emplace_back(f.edit->offset, 4 * i + 2);
      offsets.emplace_back(f.edit->offset + f.edit->length, 4 * i + 3);
    }
  }
  std::sort(offsets.begin(), offsets.end());
  std::vector<Position> positions(4 * shown.size());
  PositionWalker walker(text, encoding_);
  for (const auto& [offset, slot] : offsets) positions[slot] = walker.At(offset);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Finding& f = *shown[i];
    const Range range{positions[4 * i], positions[4 * i + 1]};
    open.diagnostics.push_back(DiagnosticOf(f, range.start, range.end));
    if (f.edit)
      open.fixes.push_back({range,
                            f.rule,
                            {positions[4 * i + 2], positions[4 * i + 3]},
                            f.edit->replacement,
                            FixTitle(text, f, *f.edit),
                            f.edit->safe});
  }
}

std::optional<std::vector<Finding>> Server::DictionaryFindings(OpenDocument& open,
                                                               const DocumentSetup& setup,
                                                               const ScanSwitches& switches) {
  const std::string& choice = setup.file.dialect;
  const std::optional<std::string> path = PathOfUri(open.uri);
  if (choice == "plain" || !path) return std::nullopt;
  const dialects::Dialect* chosen = choice == "auto" ? nullptr : dialects::DialectNamed(choice);
  GhostFinder::Place place = ghosts_.For(*path);
  if (place.ghost != nullptr && chosen != nullptr && place.ghost->dialect != chosen) place = {};
  const ElementsOf elements_of = [&](std::string_view cp932) {
    return options_.parse(cp932, setup.parse).ToElements();
  };
  // Where the elements of the document's scripts stand, for highlighting and hover.
  const ScriptSpansTo spans_to = [&](const ScriptSpans& found) {
    ScriptTokenWriter tokens(found, open.text, open.script_tokens);
    for (const ElementSpan& at : found.spans) {
      const ElementKind kind = at.kind;
      std::uint32_t element = kNoScriptElement;
      if (kind != ElementKind::kString) {
        element = static_cast<std::uint32_t>(open.script_elements.size());
        open.script_elements.push_back(
            {std::string(std::string_view(found.script.text).substr(at.offset, at.length)), kind});
      }
      tokens.Element(element, at.offset);
      AddElementTokens(tokens, found.script.text, at);
    }
  };
  std::vector<std::string> problems;
  FileCheck check;
  if (place.ghost != nullptr && place.loaded) {
    // The script code page that the settings choose, else the dictionary's charset.
    problems = place.ghost->files.problems;
    const std::span<const dialects::GhostFile> files = place.ghost->files.loaded;
    GhostDictionaries& known = dictionaries_[place.ghost->files.master];
    const std::map<std::filesystem::path, std::string_view> open_texts = OpenTexts();
    check = CheckDictionaryText(
        *place.ghost->dialect, files, *place.loaded, open.text,
        {EncodingChoice::kUtf8, settings_.script_code_page, switches}, elements_of,
        [&](std::size_t k) { return DictionaryText(known, files[k], open_texts); }, problems,
        spans_to);
    // What the ghost no longer loads is not kept.
    std::erase_if(known,
                  [&](const auto& kept) { return !place.ghost->index.contains(kept.first); });
  } else if (place.ghost != nullptr && chosen == nullptr) {
    // As check does, a file of a ghost that its configuration leaves out is not checked.
    open.diagnostics.push_back(NoteAtStart(
        3, "not checked: the " + std::string(place.ghost->dialect->Name()) + " ghost in " +
               place.ghost->files.master.string() + " does not load this file"));
    return std::vector<Finding>{};
  } else if (chosen == nullptr) {
    return std::nullopt;
  } else {
    // A dictionary in no ghost of the dialect chosen for it, or left out by its ghost, on its
    // own, in the encoding that ssparse.toml gives.
    const dialects::TextEncoding encoding = setup.file.encoding == EncodingChoice::kCp932
                                                ? dialects::TextEncoding::kCp932
                                                : dialects::TextEncoding::kUtf8;
    const dialects::GhostFile alone{*path, encoding, ""};
    check = CheckDictionaryText(
        *chosen, std::span(&alone, 1), 0, open.text,
        {EncodingChoice::kUtf8, setup.script_code_page, switches}, elements_of,
        [](std::size_t) { return std::optional<std::string_view>(); }, problems, spans_to);
  }
  SortScriptTokens(open.script_tokens, open.script_elements);
  for (const std::string& problem : problems) open.diagnostics.push_back(NoteAtStart(2, problem));
  return setup.levels.Apply(std::move(check.findings));
}

std::optional<std::string_view> Server::DictionaryText(
    GhostDictionaries& known, const ssp::dialects::GhostFile& file,
    const std::map<std::filesystem::path, std::string_view>& open_texts) {
  if (const auto open = open_texts.find(file.path); open != open_texts.end()) return open->second;
  // Stamped before it is read: a change while it is read shows at the next use.
  const std::optional<FileStamp> stamp = StampOf(file.path.string());
  const auto [at, first_use] = known.try_emplace(file.path);
  DictionaryFile& kept = at->second;
  if (first_use || kept.stamp != stamp || kept.encoding != file.encoding)
    kept = {stamp, file.encoding, DictionaryTextOfFile(file)};
  if (!kept.utf8) return std::nullopt;
  return *kept.utf8;
}

std::map<std::filesystem::path, std::string_view> Server::OpenTexts() const {
  std::map<std::filesystem::path, std::string_view> texts;
  for (const auto& [uri, open] : documents_)
    if (std::optional<std::filesystem::path> path = NormalPathOfUri(uri))
      texts.emplace(std::move(*path), open.text);
  return texts;
}

bool Server::ForgetDictionary(const std::string& uri) {
  const std::optional<std::filesystem::path> path = NormalPathOfUri(uri);
  if (!path) return false;
  bool kept = false;
  for (auto& [master, known] : dictionaries_) kept = known.erase(*path) != 0 || kept;
  return kept;
}

Json Server::DiagnosticOf(const Finding& f, Position start, Position end) const {
  const auto set = settings_.severities.find(f.rule);
  const int severity = set != settings_.severities.end() ? set->second
                       : f.severity == Severity::kError  ? 1
                                                         : 2;
  return {{"range", {{"start", PositionJson(start)}, {"end", PositionJson(end)}}},
          {"severity", severity},
          {"code", f.rule},
          {"source", "ssparse"},
          {"message", f.message}};
}

void Server::PublishPending() {
  for (auto& [uri, open] : documents_) {
    if (open.published) continue;
    if (!open.analysed) Analyse(open);
    Publish(uri, open.diagnostics, open.version);
    open.published = true;
    open.diagnostics = Json();
  }
}

void Server::Publish(const std::string& uri, const Json& diagnostics, const Json& version) {
  Json params{{"uri", uri}, {"diagnostics", diagnostics}};
  if (!version.is_null()) params["version"] = version;
  Send(Notification("textDocument/publishDiagnostics", std::move(params)));
}

void Server::ShowMessage(int type, const std::string& text) {
  Send(Notification("window/showMessage", Json{{"type", type}, {"message", text}}));
}

Json Server::SemanticTokens(const Json& params, bool ranged) {
  OpenDocument& open = DocumentAt(params);
  if (!open.analysed) Analyse(open);
  const std::string& text = open.text;
  std::size_t begin = 0, end = text.size();
  if (ranged) {
    const Range range = RangeField(params, "range");
    begin = OffsetOf(text, range.start, encoding_);
    end = std::max(begin, OffsetOf(text, range.end, encoding_));
  }
  TokenWriter tokens(text, encoding_);
  // Spans and tokens are in file order: the first one that reaches into the range is found by
  // halving. A document has either.
  auto it = std::partition_point(open.spans.begin(), open.spans.end(), [&](const ElementSpan& s) {
    return std::size_t{s.offset} + s.length <= begin;
  });
  for (; it != open.spans.end() && it->offset < end; ++it) AddElementTokens(tokens, text, *it);
  auto token = std::partition_point(
      open.script_tokens.begin(), open.script_tokens.end(),
      [&](const ScriptToken& t) { return std::size_t{t.offset} + t.length <= begin; });
  for (; token != open.script_tokens.end() && token->offset < end; ++token)
    tokens.Add(token->offset, std::size_t{token->offset} + token->length,
               static_cast<TokenType>(token->type));
  return Json{{"data", tokens.Take()}};
}

// The units of text in the negotiated encoding.
std::size_t Server::UnitsOf(std::string_view text) const {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes = 0;
    units += CharacterUnits(text, i, encoding_, bytes);
    i += bytes;
  }
  return units;
}

Json Server::Hover(const Json& params) {
  OpenDocument& open = DocumentAt(params);
  const Position position = PositionField(params, "position");
  if (!open.analysed) Analyse(open);
  const std::string& text = open.text;
  const std::size_t offset = OffsetOf(text, position, encoding_);
  if (!open.script_tokens.empty()) return ScriptHover(open, offset);
  // The element under the cursor, or the one that ends right before it.
  auto it = std::partition_point(open.spans.begin(), open.spans.end(), [&](const ElementSpan& s) {
    return std::size_t{s.offset} + s.length <= offset;
  });
  if (it == open.spans.end() || it->offset > offset || it->kind == ElementKind::kString) {
    if (it == open.spans.begin()) return nullptr;
    --it;
    if (std::size_t{it->offset} + it->length != offset || it->kind == ElementKind::kString)
      return nullptr;
  }
  const std::string_view element = std::string_view(text).substr(it->offset, it->length);
  const std::string markdown = HoverMarkdown(element, it->kind, offset - it->offset);
  if (markdown.empty()) return nullptr;
  PositionWalker walker(text, encoding_);
  const Position start = walker.At(it->offset);
  const Position end = walker.At(std::size_t{it->offset} + it->length);
  return Json{{"contents", {{"kind", "markdown"}, {"value", markdown}}},
              {"range", {{"start", PositionJson(start)}, {"end", PositionJson(end)}}}};
}

Json Server::ScriptHover(const OpenDocument& open, std::size_t offset) const {
  // The token under the cursor, or the one that ends right before it, of a tag or meta word.
  const std::vector<ScriptToken>& tokens = open.script_tokens;
  auto it = std::partition_point(tokens.begin(), tokens.end(), [&](const ScriptToken& t) {
    return std::size_t{t.offset} + t.length <= offset;
  });
  if (it == tokens.end() || it->offset > offset || it->element == kNoScriptElement) {
    if (it == tokens.begin()) return nullptr;
    --it;
    if (std::size_t{it->offset} + it->length != offset || it->element == kNoScriptElement)
      return nullptr;
  }
  const ScriptElement& element = open.script_elements[it->element];
  const std::string markdown =
      HoverMarkdown(element.text, element.kind, it->at + (offset - it->offset));
  if (markdown.empty()) return nullptr;
  PositionWalker walker(open.text, encoding_);
  const Position start = walker.At(element.begin);
  const Position end = walker.At(element.end);
  return Json{{"contents", {{"kind", "markdown"}, {"value", markdown}}},
              {"range", {{"start", PositionJson(start)}, {"end", PositionJson(end)}}}};
}

Json Server::Completion(const Json& params) {
  OpenDocument& open = DocumentAt(params);
  const Position position = PositionField(params, "position");
  const std::string& text = open.text;
  const std::size_t offset = OffsetOf(text, position, encoding_);
  const std::size_t line_begin = LineOffset(text, position.line);
  const std::string_view line_before =
      std::string_view(text).substr(line_begin, offset - std::min(offset, line_begin));
  // The events that the open documents raise or offer, from their parsed tags.
  std::vector<std::string> events;
  for (auto& [uri, doc] : documents_) {
    if (!doc.analysed) Analyse(doc);
    for (const ElementSpan& s : doc.spans)
      if (s.kind == ElementKind::kTag && s.length > 3)
        EventsOfTag(std::string_view(doc.text).substr(s.offset, s.length), events);
  }
  std::size_t replace_from = line_before.size();
  const std::vector<CompletionCandidate> candidates =
      CompletionsAt(line_before, events, replace_from);
  Position from = position;
  from.character -= std::min(from.character, UnitsOf(line_before.substr(replace_from)));
  const Json range{{"start", PositionJson(from)}, {"end", PositionJson(position)}};
  Json items = Json::array();
  for (const CompletionCandidate& c : candidates)
    items.push_back({{"label", c.label},
                     {"kind", c.is_event ? 23 : 15},
                     {"detail", c.detail},
                     {"filterText", c.filter},
                     {"insertTextFormat", 2},
                     {"textEdit", {{"range", range}, {"newText", c.snippet}}}});
  return Json{{"isIncomplete", false}, {"items", std::move(items)}};
}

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

namespace {

// Frames read by a thread of its own, so that the server can take every message that has come
// in before it checks: a blocking read of standard input cannot be asked how much is waiting.
struct Inbox {
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Frame> frames;
  bool closed = false;
};

// Reads what standard input holds, at least a byte, into buffer; 0 at its end or on an error.
// A read of the descriptor returns what a pipe has, where fread would wait to fill the buffer
// while the client waits for an answer.
std::size_t ReadSome(std::vector<char>& buffer) {
  for (;;) {
#ifdef _WIN32
    const int n = _read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
#else
    const ssize_t n = read(0, buffer.data(), buffer.size());
#endif
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0 || errno != EINTR) return 0;
  }
}

}  // namespace

int RunStdio(ServerOptions options) {
#if defined(__GLIBC__)
  // A block of 1 MiB or more (a document, its code page 932 form, the lists of its elements) gets
  // a mapping of its own, which goes back to the system when it is freed, and the heap is
  // trimmed once 2 MiB at its top are free. glibc's default raises both after the first such
  // block is freed, and the heap of a long-running server then keeps the peak of its checks
  // resident: 29 MiB instead of 23 after a few checks of the 1 MiB corpus (bench/lsp_session.py).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
#endif
  const auto inbox = std::make_shared<Inbox>();
  std::thread([inbox] {
    MessageReader reader;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const std::size_t n = ReadSome(buffer);
      if (n != 0) reader.Feed(std::string_view(buffer.data(), n));
      std::vector<Frame> frames;
      while (std::optional<Frame> frame = reader.Next()) frames.push_back(std::move(*frame));
      const std::lock_guard<std::mutex> lock(inbox->mutex);
      for (Frame& f : frames) inbox->frames.push_back(std::move(f));
      if (n == 0) inbox->closed = true;
      inbox->ready.notify_one();
      if (n == 0) return;
    }
  }).detach();

  Server server(std::move(options), [](const std::string& framed) {
    std::fwrite(framed.data(), 1, framed.size(), stdout);
    std::fflush(stdout);
  });
  for (;;) {
    std::vector<Frame> frames;
    bool closed = false;
    {
      std::unique_lock<std::mutex> lock(inbox->mutex);
      inbox->ready.wait(lock, [&] { return !inbox->frames.empty() || inbox->closed; });
      frames.swap(inbox->frames);
      closed = inbox->closed;
    }
    server.HandleBatch(std::move(frames));
    if (server.exited()) return server.exit_code();
    if (closed) return 1;  // the client went away without exit
  }
}

}  // namespace ssp::lsp
