/*
 * Turns the client's settings, and the configuration and pattern files in use, into the options
 * under which documents are checked. New settings are built as a full copy, then installed by
 * ApplySettings, which discards what was derived from the old ones: pattern file diagnostics, file
 * stamps and the results of open documents. These are filled in again on demand, when SetupFor is
 * called for a document and the session reads the files it needs. The stamps taken then let
 * SettingsFilesChanged notice a later change on disk.
 */
#include <algorithm>
#include <filesystem>

#include "protocol.h"
#include "script_source.h"
#include "server.h"
#include "text_encoding.h"

namespace ssp::lsp {

namespace {

std::optional<ScriptCodePage> ScriptCodePageNamed(std::string_view name) {
  const std::optional<EncodingChoice> choice = EncodingChoiceNamed(name);
  if (!choice) return std::nullopt;
  return ScriptCodePageOf(*choice);
}

}  // namespace

// Works on a copy of the current settings, and BadParams leaves by throwing, so the result is all
// or nothing: valid tags followed by a bad severity change neither.
Settings Server::SettingsFrom(const Json& object) const {
  Settings s = settings_;
  if (!object.is_object()) BadParams("the settings must be an object");
  // Gives null for an absent key, which leaves the current value in place. The pointer leads into
  // object and is good only as long as that lives.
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
  // The key is the opposite of the field, so the current value is inverted first and back
  // afterwards. With leave_escape true and no key, the local is false and the field stays true.
  bool no_leave_escape = !s.leave_escape;
  bool_of("noLeaveEscape", no_leave_escape);
  s.leave_escape = !no_leave_escape;
  bool_of("escapeInvalidMeta", s.escape_invalid_meta);
  // The client sends its whole word on rules each time: it replaces the one before.
  if (OptionalField(object, "noWarn") != nullptr || OptionalField(object, "warn") != nullptr)
    s.rules.clear();
  // The order matters, as later entries are meant to override earlier ones: noWarn ["all"] with
  // warn naming one rule turns all off, then that one on again. Sending just one of the two keys
  // also drops what the other had set before.
  for (const auto& [key, level] :
       {std::pair{"noWarn", Level::kOff}, std::pair{"warn", Level::kDefault}}) {
    const Json* list = OptionalField(object, key);
    if (list == nullptr) continue;
    if (!list->is_array()) BadParams(std::string("setting \"") + key + "\" must be an array");
    for (const Json& name : *list) {
      if (!name.is_string())
        BadParams(std::string("setting \"") + key + "\" holds " + name.dump() +
                  ", which is no rule name");
      const std::optional<RuleSetting> setting =
          RuleSettingNamed(name.get_ref<const std::string&>(), level);
      if (!setting)
        BadParams(std::string("setting \"") + key +
                  "\": " + UnknownRuleMessage(name.get_ref<const std::string&>()));
      s.rules.push_back(*setting);
    }
  }
  if (const Json* severities = OptionalField(object, "severity")) {
    if (!severities->is_object()) BadParams("setting \"severity\" must be an object");
    for (const auto& [rule, name] : severities->items()) {
      const std::optional<RuleId> id = RuleNamed(rule);
      if (!id) BadParams("setting \"severity\": " + UnknownRuleMessage(rule));
      // A value that is not a string equals none of the names, so it ends as 0 and is rejected
      // like an unknown word.
      const int level = name == "error"         ? 1
                        : name == "warning"     ? 2
                        : name == "information" ? 3
                        : name == "hint"        ? 4
                                                : 0;
      if (level == 0)
        BadParams("setting \"severity\": " + name.dump() + " for " + rule +
                  " is no severity; use error, warning, information or hint");
      // Unlike the rules, severities add up: a rule that the object does not name keeps the level
      // set earlier.
      s.severities[static_cast<std::size_t>(*id)] = level;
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
  // Clients show diagnostics until they are replaced, so empty lists go out while the URIs are
  // still known; after the clear below there would be no way to reach them.
  for (const auto& [name, uri] : pattern_uris_) Publish(uri, Json::array(), nullptr);
  pattern_uris_.clear();
  pattern_files_published_ = 0;
  // Without a session there is nothing to update: Session() takes the settings current at its
  // first use.
  if (session_) session_->ReloadSettings(SessionOptionsNow());
  // Files no longer in use drop out of the comparison; those still in use are stamped again when
  // next read. The names already watched are kept, so that no watcher is registered twice.
  settings_stamps_.clear();
  for (auto& [uri, open] : documents_) open.analysed = open.published = false;
}

bool Server::IsSettingsFile(std::string_view uri) const {
  const std::optional<std::string> path = PathOfUri(uri);
  // Goes by file name in any folder, as a newly created configuration may become the nearest one
  // for an open document.
  if (path && std::filesystem::path(*path).filename() == kConfigFileName) return true;
  return std::any_of(pattern_uris_.begin(), pattern_uris_.end(),
                     [&](const auto& file) { return file.second == uri; });
}

// Gives none for a file that is missing or unreadable. Two such results compare equal, so a file
// that stays missing is no change, while one that appears or vanishes is.
std::optional<Server::FileStamp> Server::StampOf(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return FileStamp{size, time};
}

void Server::Remember(const std::string& path) {
  // The first stamp is kept. Taking a new one at each use would overwrite it with that of a file
  // changed meanwhile, and the change would go unnoticed.
  if (!settings_stamps_.contains(path)) settings_stamps_[path] = StampOf(path);
}

bool Server::SettingsFilesChanged() const {
  return std::any_of(settings_stamps_.begin(), settings_stamps_.end(),
                     [](const auto& known) { return StampOf(known.first) != known.second; });
}

SessionOptions Server::SessionOptionsNow() const {
  SessionOptions o;
  o.choices.dialect = settings_.dialect;
  for (const bool tags : {true, false}) {
    const std::string& name = tags ? settings_.tags_file : settings_.metas_file;
    // An unset name leaves the choice empty, so that the document's own configuration or the
    // built-in set can apply.
    if (name.empty()) continue;
    std::filesystem::path path(name);
    // With the root /work, "p/tags.txt" becomes "/work/p/tags.txt"; an absolute path is kept, and
    // without a root a relative one is left as it is.
    if (path.is_relative() && !root_path_.empty()) path = std::filesystem::path(root_path_) / path;
    (tags ? o.choices.tags : o.choices.metas) = path.string();
  }
  o.choices.rules = settings_.rules;
  o.script_code_page = settings_.script_code_page;
  o.switches = {.leave_escape = settings_.leave_escape,
                .escape_invalid_meta = settings_.escape_invalid_meta,
                .double_byte = options_.double_byte};
  o.builtin_tags = options_.builtin_tags;
  o.builtin_metas = options_.builtin_metas;
  return o;
}

CheckSession& Server::Session() {
  if (!session_) {
    CheckIo io;  // the rest as DiskIo has it
    io.load_config = LoadConfig;
    // Looks in open_texts_ at the time of each call, so the session sees the texts open then; none
    // sends it to the file. The lambda holds this, so the Server must not move while the session
    // lives.
    io.open_text = [this](const std::filesystem::path& path) -> std::optional<std::string_view> {
      const auto open = open_texts_.find(path);
      if (open == open_texts_.end()) return std::nullopt;
      return open->second;
    };
    session_.emplace(SessionOptionsNow(), std::move(io), options_.parse);
  }
  return *session_;
}

Server::DocumentSetup Server::SetupFor(const std::string& uri) {
  std::string config_error;
  // A document whose URI names no file is set up without an ssparse.toml.
  const std::optional<std::string> path = PathOfUri(uri);
  // The error text is filled in by the call inside this initializer, which is why it is moved into
  // the result only afterwards.
  DocumentSetup setup{Session().SetupFor(path.value_or(""), &config_error), {}};
  setup.config_error = std::move(config_error);
  if (setup.file.file.config != nullptr) Remember(setup.file.file.config->path);
  // Follows the session's SetupFor, which may have read pattern files that have not been published
  // yet.
  PublishPatternFiles();
  return setup;
}

void Server::PublishPatternFiles() {
  const std::deque<CheckedPatternFile>& read = Session().PatternFiles();
  // The counter is a place in the session's list, so each file is handled once per reload: with 2
  // published and 3 read, only index 2 is taken.
  for (; pattern_files_published_ < read.size(); ++pattern_files_published_) {
    const CheckedPatternFile& file = read[pattern_files_published_];
    std::error_code ec;
    const std::string absolute =
        std::filesystem::absolute(file.name, ec).lexically_normal().string();
    // Stamped and given a URI even if it could not be read, so that its later appearance is
    // noticed and brings a reload.
    Remember(file.name);
    const std::string& uri = pattern_uris_[file.name] = UriOfPath(absolute);
    const std::string name = std::filesystem::path(absolute).filename().string();
    // Files of the same name in different folders share one watcher, as the pattern matches the
    // name in any folder.
    if (watch_capable_ && watched_names_.insert(name).second)
      WatchFiles("ssparse-patterns-" + name, "**/" + name);
    if (!file.source) {
      ShowMessage(
          1, "ssparse: cannot read the pattern file " + absolute + "; the built-in set is used");
      continue;
    }
    // The pattern file's own findings, as check reports them, on the file.
    Json diagnostics = Json::array();
    PositionWalker walker(file.source->file, encoding_);
    for (const Finding& f : file.findings) {
      const Position start = walker.At(f.offset);
      // A finding is placed by its offset alone, so the range shown is one character unit wide.
      Position end = start;
      end.character += 1;
      diagnostics.push_back(DiagnosticOf(f, start, end));
    }
    // Sent even when there are no findings, which clears any that the client still shows for the
    // file.
    Publish(uri, diagnostics, nullptr);
  }
}

// The id is not recorded among the configuration requests, so the client's answer, even an error,
// is ignored.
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
  // Several questions may be open at once; each id stays in the set until its answer arrives.
  configuration_requests_.insert(id);
  Send(Request(id, "workspace/configuration",
               Json{{"items", Json::array({Json{{"section", "ssparse"}}})}}));
}

}  // namespace ssp::lsp
